#!/usr/bin/env python3
"""The include-layer check over small made-up trees: what it must refuse and what it must let be."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "check", "layers.py")

RULES = """
layer 0: engine/core   # the bottom
layer 1: engine/ui
layer 10: game/base
layer 11: game/table   # over base
layer 11: game/language
allow engine/core -> engine/ui  # a known exception, written down
"""


def run(files, rules=RULES):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        rules_path = os.path.join(root, "layers.txt")
        with open(rules_path, "w") as f:
            f.write(rules)
        p = subprocess.run([sys.executable, SCRIPT, "--root", root, "--rules", rules_path],
                           capture_output=True, text=True)
        return p.returncode, p.stderr


CLEAN = {
    "engine/core/A.h": "#pragma once\n",
    "engine/ui/B.h": '#include "engine/core/A.h"\n',
    "game/base/C.h": '#include "engine/ui/B.h"\n',
    "game/table/D.cpp": '#include "game/base/C.h"\n#include <vector>\n#include "D.h"\n',
    "game/table/D.h": "#pragma once\n",
    "game/language/E.cpp": '#include "game/table/D.h"\n',
}


class LayersTest(unittest.TestCase):
    def test_includes_that_go_down_or_sideways_pass(self):
        rc, err = run(CLEAN)
        self.assertEqual(rc, 0, err)

    def test_an_upward_include_fails_naming_the_file_and_line(self):
        files = dict(CLEAN)
        files["game/base/F.cpp"] = '#include "engine/core/A.h"\n#include "game/table/D.h"\n'
        rc, err = run(files)
        self.assertEqual(rc, 1)
        self.assertIn("game/base/F.cpp:2: upward include of game/table/D.h", err)

    def test_engine_including_game_is_upward(self):
        files = dict(CLEAN)
        files["engine/ui/G.cpp"] = '#include "game/base/C.h"\n'
        rc, err = run(files)
        self.assertEqual(rc, 1)
        self.assertIn("engine/ui (layer 1) may not use game/base (layer 10)", err)

    def test_a_cycle_within_one_layer_fails(self):
        files = dict(CLEAN)
        files["game/table/H.cpp"] = '#include "game/language/E.cpp"\n'
        rc, err = run(files)
        self.assertEqual(rc, 1)
        self.assertIn("include cycle through game/language, game/table", err)

    def test_a_written_exception_lets_its_include_through(self):
        files = dict(CLEAN)
        files["engine/core/I.cpp"] = '#include "engine/ui/B.h"\n'
        rc, err = run(files)
        self.assertEqual(rc, 0, err)

    def test_a_folder_without_a_layer_fails(self):
        files = dict(CLEAN)
        files["game/newthing/J.cpp"] = '#include "game/base/C.h"\n'
        rc, err = run(files)
        self.assertEqual(rc, 1)
        self.assertIn("game/newthing: not placed", err)

    def test_a_line_that_is_no_rule_fails(self):
        rc, err = run(CLEAN, RULES + "layer x: game/base\n")
        self.assertEqual(rc, 1)
        self.assertIn("not a rule", err)


if __name__ == "__main__":
    unittest.main()
