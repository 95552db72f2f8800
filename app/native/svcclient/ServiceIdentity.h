// The player's side of sign-in, kept in the writable folder: the Ed25519 key
// (service/identity.key, PKCS#8, mode 0600, made on first use) and service/servers.ini, which
// remembers per service the player code and alias it gave (no secrets).
#pragma once

#include "svc/proto/Messages.h"
#include "svc/proto/SignInProof.h"

#include <optional>
#include <string>

namespace kovra::svc {

class ServiceIdentity {
public:
    // `homeDir` ends in "/".
    explicit ServiceIdentity(std::string homeDir) : _folder(std::move(homeDir) + "service/") {}

    // The key, loaded or made and saved; a file that does not read as a key is set aside (renamed
    // as corruptAsideName says) and replaced. Null when no key can be kept.
    const PlayerKey* key();

    struct Remembered {
        std::string playerCode;
        std::string alias;
    };
    std::optional<Remembered> remembered(const ServerId& server) const;
    void remember(const ServerId& server, const Remembered& entry, std::int64_t signedInMs);

    std::string keyPath() const { return _folder + "identity.key"; }
    std::string serversPath() const { return _folder + "servers.ini"; }

private:
    bool makeFolder() const;

    std::string _folder;
    std::optional<PlayerKey> _key;
};

} // namespace kovra::svc
