// The share sheet: a text, a link and a picture offered to the player to pass on.
#pragma once

#include <string>

struct ShareRequest {
    std::string text;
    std::string link;
    std::string picturePath; // may name a file that cannot be read: then the text and link alone
};

// Shows the sheet over the game; the game learns nothing back. Main thread only.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;

    virtual void show(const ShareRequest& request) = 0;
};

// No share sheet: the request is logged.
class NullShareSheet : public ShareSheet {
public:
    void show(const ShareRequest& request) override;
};
