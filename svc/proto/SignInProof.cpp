// Ed25519 through OpenSSL's EVP interface.
#include "svc/proto/SignInProof.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <cstring>

namespace kovra::svc {
namespace {

// Owns one EVP_MD_CTX for a single sign or verify call. The context is null when allocation fails,
// so callers test it before use, and the destructor frees it on every return path.
struct DigestContext {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(context); }
};

} // namespace

// The key is held as void*, so this casts it back to EVP_PKEY before handing it to OpenSSL's free.
void PlayerKey::Free::operator()(void* key) const {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key));
}

// Takes ownership of the key in every case. A null key, a key that is not Ed25519, or a raw public
// key of the wrong length is freed and yields nullopt. Otherwise the key and its raw public key,
// copied out once here, form the PlayerKey.
std::optional<PlayerKey> PlayerKey::adopt(void* key) {
    auto* pkey = static_cast<EVP_PKEY*>(key);
    PublicKey publicKey{};
    std::size_t size = publicKey.size();
    // size goes in as the buffer's capacity and comes back as the bytes written, so the last test
    // also refuses a raw public key shorter than PublicKey.
    if (pkey == nullptr || EVP_PKEY_get_id(pkey) != EVP_PKEY_ED25519 ||
        EVP_PKEY_get_raw_public_key(pkey, publicKey.data(), &size) != 1 || size != publicKey.size()) {
        EVP_PKEY_free(pkey);
        return std::nullopt;
    }
    return PlayerKey(pkey, publicKey);
}

std::optional<PlayerKey> PlayerKey::generate() {
    // A null result from the key generator reaches adopt, which turns it into nullopt.
    return adopt(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
}

std::optional<PlayerKey> PlayerKey::fromPkcs8(std::span<const std::uint8_t> der) {
    const unsigned char* next = der.data();
    PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &next, static_cast<long>(der.size()));
    if (info == nullptr) {
        return std::nullopt;
    }
    // d2i has moved next past the bytes it parsed. If it stopped short of the end, trailing bytes
    // follow the key, so no key is made, and adopt(nullptr) returns nullopt.
    EVP_PKEY* key = next == der.data() + der.size() ? EVP_PKCS82PKEY(info) : nullptr;
    // EVP_PKCS82PKEY returns a separate key, so the wrapper is freed on both paths.
    PKCS8_PRIV_KEY_INFO_free(info);
    return adopt(key);
}

std::vector<std::uint8_t> PlayerKey::toPkcs8() const {
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(static_cast<EVP_PKEY*>(_key.get()));
    std::vector<std::uint8_t> der;
    // An i2d call with a null output only measures the encoding. A null info or a failed measure
    // leaves der empty, and that empty vector is what the caller gets on failure.
    const int size = info != nullptr ? i2d_PKCS8_PRIV_KEY_INFO(info, nullptr) : 0;
    if (size > 0) {
        der.resize(static_cast<std::size_t>(size));
        unsigned char* out = der.data();
        // This second call writes into der and advances out, filling exactly the length the first
        // call measured.
        i2d_PKCS8_PRIV_KEY_INFO(info, &out);
    }
    PKCS8_PRIV_KEY_INFO_free(info);
    return der;
}

Signature PlayerKey::sign(std::span<const std::uint8_t> message) const {
    Signature signature{};
    std::size_t size = signature.size();
    DigestContext digest;
    // size starts as the buffer's capacity. Ed25519 takes the whole message in one EVP_DigestSign
    // call, with no digest named at init.
    if (digest.context == nullptr ||
        EVP_DigestSignInit(digest.context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(_key.get())) !=
            1 ||
        EVP_DigestSign(digest.context, signature.data(), &size, message.data(), message.size()) != 1) {
        signature.fill(0); // never verifies
    }
    return signature;
}

bool verifySignature(const PublicKey& publicKey, std::span<const std::uint8_t> message,
                     const Signature& signature) {
    // Builds a temporary key from the raw public bytes; bytes OpenSSL will not accept make the
    // signature invalid, not an error.
    EVP_PKEY* key =
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size());
    if (key == nullptr) {
        return false;
    }
    DigestContext digest;
    // The tests short-circuit, so a null context or a failed init gives false without verifying.
    // The key is freed afterwards on both paths.
    const bool valid = digest.context != nullptr &&
                       EVP_DigestVerifyInit(digest.context, nullptr, nullptr, nullptr, key) == 1 &&
                       EVP_DigestVerify(digest.context, signature.data(), signature.size(), message.data(),
                                        message.size()) == 1;
    EVP_PKEY_free(key);
    return valid;
}

std::vector<std::uint8_t> signInMessage(const ServerId& serverId, const Nonce& nonce,
                                        const PublicKey& publicKey, std::string_view alias) {
    static constexpr std::string_view kContext = "KVS1-signin";
    std::vector<std::uint8_t> message(kContext.begin(), kContext.end());
    message.insert(message.end(), serverId.begin(), serverId.end());
    message.insert(message.end(), nonce.begin(), nonce.end());
    message.insert(message.end(), publicKey.begin(), publicKey.end());
    // Every field before alias has a fixed size, so only alias needs a length. For alias "ann" the
    // message ends 0x03 'a' 'n' 'n'.
    message.push_back(static_cast<std::uint8_t>(alias.size()));
    message.insert(message.end(), alias.begin(), alias.end());
    return message;
}

bool randomBytes(std::span<std::uint8_t> bytes) {
    // RAND_bytes returns 1 only on success. Any other result means the caller must not use the
    // bytes.
    return RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
}

} // namespace kovra::svc
