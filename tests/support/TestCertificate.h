// A self-signed certificate for 127.0.0.1 made on the spot, so an HTTPS test trusts exactly one
// server: the one they started. Writes cert.pem and key.pem into `dir`.
#pragma once
#include <filesystem>

namespace testing_support {
void MakeLocalhostCertificate(const std::filesystem::path& cert, const std::filesystem::path& key);
}
