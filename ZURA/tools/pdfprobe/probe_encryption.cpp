// pdfprobe encryption FILE [--password PW]: the security settings the file
// opened with, one `Key=value` line each, and the file key in lower-case hex
// so that it can be compared with other readers. A refused password exits 1.
#include "probe_commands.h"
#include "probe_common.h"

#include "file/PDFFile.h"
#include "security/CryptSystem.h"

#include <cstdio>
#include <iostream>

namespace pdfprobe {
namespace {

// The cipher of the file's strings and streams, named as PDF's crypt filter
// methods name it.
const char* MethodName(int32_t algorithmKind)
{
    switch (algorithmKind) {
    case CryptAlgorithmKindRC4_40:
    case CryptAlgorithmKindRC4_128:
        return "RC4";
    case CryptAlgorithmKindAES_128:
        return "AESV2";
    default:
        return "AESV3";
    }
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    char digits[3];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

} // namespace

int RunEncryption(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 1)
        throw UsageError("expected one FILE");
    std::unique_ptr<Core::PDFFile> file = OpenFile(parsed.arguments[0], parsed.Password());
    std::shared_ptr<CryptSystem> security = file->GetSecurityHandler();
    if (!security || !security->IsEncrypted()) {
        std::cout << "encrypted=no\n";
        return 0;
    }
    const CryptSettings settings = security->GetSettings();
    std::cout << "R=" << settings.revision << '\n'
              << "V=" << settings.version << '\n'
              << "P=" << settings.permissions << '\n'
              << "method=" << MethodName(settings.GetAlgorithmKind()) << '\n'
              << "key=" << Hex(security->GetFileKey()) << '\n';
    return 0;
}

} // namespace pdfprobe
