#pragma once
// The one owner of the global hot-key registration. The store switches it on
// and off; the shell installs the backend that really grabs the key. Until a
// backend is installed the wish is only recorded.
#include <functional>

class HotKey {
public:
    // Grabs (true) or releases (false) the key; answers whether that worked.
    using Backend = std::function<bool(bool on)>;

    static HotKey& shared();

    void setEnabled(bool on);
    bool wanted() const { return wanted_; }
    bool registered() const { return registered_; }

    // Installs the backend and applies the recorded wish to it.
    void setBackend(Backend backend);
    // A backend that registers asynchronously reports here that a grab it
    // had accepted did not come through, or ended; the next enable retries.
    void lost() { registered_ = false; }

private:
    Backend backend_;
    bool wanted_ = false;
    bool registered_ = false;
};
