// The sign-in proof: a signature verifies for exactly the server, nonce, key and alias it was
// made for; a key survives its PKCS#8 form.
#include "svc/proto/SignInProof.h"

#include <gtest/gtest.h>

namespace kovra::svc {
namespace {

TEST(SignInProof, SignatureBindsEveryPart) {
    // generate returns an empty optional when it fails, so the test stops there rather than
    // dereference it.
    const std::optional<PlayerKey> key = PlayerKey::generate();
    ASSERT_TRUE(key);
    ServerId server{};
    server.fill(3);
    Nonce nonce{};
    nonce.fill(4);
    // The message binds the server id, nonce, public key and alias, and the signature made over it
    // verifies against the same four.
    const Signature signature = key->sign(signInMessage(server, nonce, key->publicKey(), "Alpha"));
    EXPECT_TRUE(verifySignature(key->publicKey(), signInMessage(server, nonce, key->publicKey(), "Alpha"),
                                signature));

    // Each check below changes one part by one bit or one letter, or swaps the key in both the
    // message and the verification, and must fail.
    Nonce otherNonce = nonce;
    otherNonce[0] ^= 1;
    ServerId otherServer = server;
    otherServer[15] ^= 1;
    const std::optional<PlayerKey> other = PlayerKey::generate();
    ASSERT_TRUE(other);
    EXPECT_FALSE(verifySignature(key->publicKey(),
                                 signInMessage(server, otherNonce, key->publicKey(), "Alpha"), signature));
    EXPECT_FALSE(verifySignature(key->publicKey(),
                                 signInMessage(otherServer, nonce, key->publicKey(), "Alpha"), signature));
    EXPECT_FALSE(verifySignature(key->publicKey(), signInMessage(server, nonce, key->publicKey(), "Alphb"),
                                 signature));
    EXPECT_FALSE(verifySignature(other->publicKey(),
                                 signInMessage(server, nonce, other->publicKey(), "Alpha"), signature));
}

TEST(SignInProof, KeySurvivesPkcs8AndRefusesGarbage) {
    const std::optional<PlayerKey> key = PlayerKey::generate();
    ASSERT_TRUE(key);
    // The key as PKCS#8 DER bytes; loading them back must give the same public key.
    const std::vector<std::uint8_t> der = key->toPkcs8();
    const std::optional<PlayerKey> loaded = PlayerKey::fromPkcs8(der);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->publicKey(), key->publicKey());

    // One byte short, one zero byte extra, and 48 repeated bytes are all refused, so the loader
    // takes only the exact encoding.
    std::vector<std::uint8_t> cut(der.begin(), der.end() - 1);
    EXPECT_FALSE(PlayerKey::fromPkcs8(cut));
    std::vector<std::uint8_t> longer = der;
    longer.push_back(0);
    EXPECT_FALSE(PlayerKey::fromPkcs8(longer));
    EXPECT_FALSE(PlayerKey::fromPkcs8(std::vector<std::uint8_t>(48, 0x30)));
}

} // namespace
} // namespace kovra::svc
