// Time against size of what a certificate import does before it reaches the
// token: PEM text to DER and the DER parsed (x509_import_certificate and
// x509_import_certificate_data take this path), at 1 MiB, 4 MiB and 16 MiB
// (the cap), beside OpenSSL's own PEM reader (PEM_read_bio_X509) on the same
// bytes in the same run. Second argument 0: a certificate behind blank-padded
// lines, as a file with long padding or a text pasted with many line ends may
// hold (text outside the block, passed over); 1: a certificate whose own
// Base64 body fills the size (an extension of that many bytes), every byte
// decoded. Both must grow linearly with the size.
#include "keyhold/CertificateFile.h"
#include "keyhold/CertificateInfo.h"

#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A self-signed certificate in PEM form; with extra > 0 it carries an
// extension of that many bytes.
std::string certificatePem(size_t extra = 0)
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 7);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Keyhold Bench"), -1,
                               -1, 0);
    X509_set_issuer_name(certificate, name);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    if (extra > 0) {
        ASN1_OCTET_STRING* bulk = ASN1_OCTET_STRING_new();
        const std::string filler(extra, 'k');
        ASN1_OCTET_STRING_set(bulk, reinterpret_cast<const unsigned char*>(filler.data()), static_cast<int>(extra));
        ASN1_OBJECT* oid = OBJ_txt2obj("1.3.6.1.4.1.55555.1", 1);
        X509_EXTENSION* extension = X509_EXTENSION_create_by_OBJ(nullptr, oid, 0, bulk);
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
        ASN1_OBJECT_free(oid);
        ASN1_OCTET_STRING_free(bulk);
    }
    X509_sign(certificate, key, EVP_sha256());
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(out, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(out);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return pem;
}

// The PEM text of the benchmark's size: the certificate behind blank lines
// of 64 characters, or one whose body alone comes to about the size.
const std::string& paddedPem(size_t size, bool body)
{
    static std::map<std::pair<size_t, bool>, std::string> made;
    if (auto found = made.find({size, body}); found != made.end())
        return found->second;
    std::string& text = made[{size, body}];
    if (body) {
        // 64 Base64 characters and a line end for every 48 bytes.
        text = certificatePem(size / 65 * 48 - 2048);
        return text;
    }
    static const std::string pem = certificatePem();
    text.reserve(size);
    const std::string line = std::string(62, ' ') + "\r\n";
    while (text.size() + line.size() + pem.size() <= size)
        text += line;
    text += pem;
    return text;
}

void BM_KeyholdPemToCertificate(benchmark::State& state)
{
    const std::string& text = paddedPem(static_cast<size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        std::vector<unsigned char> buffer(text.begin(), text.end());
        if (!keyhold::pem_to_der(buffer)) {
            state.SkipWithError("PEM not decoded");
            break;
        }
        keyhold::certificate_info info;
        if (!keyhold::parse_certificate(buffer.data(), buffer.size(), info)) {
            state.SkipWithError("not a certificate");
            break;
        }
        benchmark::DoNotOptimize(info.der.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_OpenSslPemReadX509(benchmark::State& state)
{
    const std::string& text = paddedPem(static_cast<size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        // The same copy of the input as the import makes.
        std::vector<unsigned char> buffer(text.begin(), text.end());
        BIO* in = BIO_new_mem_buf(buffer.data(), static_cast<int>(buffer.size()));
        X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
        BIO_free(in);
        if (certificate == nullptr) {
            state.SkipWithError("PEM not read");
            break;
        }
        X509_free(certificate);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

constexpr int64_t kMiB = 1024 * 1024;

} // namespace

BENCHMARK(BM_KeyholdPemToCertificate)
    ->ArgsProduct({{kMiB, 4 * kMiB, 16 * kMiB}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslPemReadX509)->ArgsProduct({{kMiB, 4 * kMiB, 16 * kMiB}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
