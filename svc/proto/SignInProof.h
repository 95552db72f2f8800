// Ed25519 sign-in: the player's key pair (OpenSSL 3), the message a sign-in signs, and the
// service's random bytes. The private key stays with its owner; only signatures cross the wire.
#pragma once

#include "svc/proto/Messages.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kovra::svc {

class PlayerKey {
public:
    // A fresh key from OpenSSL's random generator; null when OpenSSL fails.
    static std::optional<PlayerKey> generate();
    // From PKCS#8 DER, as saved by toPkcs8; null for anything that is not an Ed25519 private key.
    static std::optional<PlayerKey> fromPkcs8(std::span<const std::uint8_t> der);

    std::vector<std::uint8_t> toPkcs8() const;
    const PublicKey& publicKey() const { return _public; }
    Signature sign(std::span<const std::uint8_t> message) const;

private:
    struct Free {
        void operator()(void* key) const;
    };
    PlayerKey(void* key, const PublicKey& publicKey) : _key(key), _public(publicKey) {}
    static std::optional<PlayerKey> adopt(void* key);

    std::unique_ptr<void, Free> _key; // an EVP_PKEY
    PublicKey _public;
};

bool verifySignature(const PublicKey& publicKey, std::span<const std::uint8_t> message,
                     const Signature& signature);

// "KVS1-signin" ‖ server_id ‖ nonce ‖ pubkey ‖ u8 alias_len ‖ alias: what SIGN_IN signs, so a
// signature is good for one server, one connection and one alias only.
std::vector<std::uint8_t> signInMessage(const ServerId& serverId, const Nonce& nonce,
                                        const PublicKey& publicKey, std::string_view alias);

// Fills the bytes from OpenSSL's generator; false when it cannot.
bool randomBytes(std::span<std::uint8_t> bytes);

} // namespace kovra::svc
