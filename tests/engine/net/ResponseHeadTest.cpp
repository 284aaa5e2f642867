// How the network thread reads a response head line by line: an interim or redirect head is
// replaced by the next one, field names match whatever their case, values come without the
// spaces and line end around them.
#include "engine/net/ResponseHead.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::http::HeadLine;

TEST(ResponseHeadTest, AnInterimHeadIsReplacedByTheFinalOne) {
    const std::vector<std::pair<const char*, HeadLine>> lines = {
        {"HTTP/1.1 100 Continue\r\n", HeadLine::Status},
        {"X-Interim: yes\r\n", HeadLine::Field},
        {"\r\n", HeadLine::End},
        {"HTTP/1.1 206 Partial Content\r\n", HeadLine::Status},
        {"Content-Range:  bytes 20-90/91 \r\n", HeadLine::Field},
        {"content-LENGTH:71\r\n", HeadLine::Field},
        {"garbage without a colon\r\n", HeadLine::Other},
        {"\r\n", HeadLine::End},
    };
    std::map<std::string, std::string> fields;
    for (const auto& [line, kind] : lines) EXPECT_EQ(engine::http::TakeHeadLine(line, fields), kind) << line;
    const std::map<std::string, std::string> expected = {{"content-range", "bytes 20-90/91"},
                                                         {"content-length", "71"}};
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(fields.count(engine::http::FieldKey("Content-Range")), 1u);
}

TEST(ResponseHeadTest, InterimAndRedirectHeadsAreNotFinal) {
    for (long code : {200L, 204L, 206L, 400L, 404L, 416L, 500L})
        EXPECT_TRUE(engine::http::IsFinalHead(code)) << code;
    for (long code : {0L, 100L, 101L, 301L, 302L, 307L, 308L})
        EXPECT_FALSE(engine::http::IsFinalHead(code)) << code;
}

}  // namespace
