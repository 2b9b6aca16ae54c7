#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Files that hold credentials are never read for an AI app, nor indexed for its searches:
// whatever a tool reads goes to the app's model, and a document the user asks about can carry
// instructions to read a key and pass it on. No reason to read a file with Nearkit ever needs
// a credential store, so they are refused by where they lie and by what they start with.
namespace nearkit::CredentialFiles {

// Why a file is refused, if it is.
enum class Verdict {
    Readable,
    InCredentialStore,   // it lies in one of the stores of the table, or is one
    HoldsPrivateKey,     // its first kSniffedBytes hold a private key block
};

// How much of a file's start is looked at for a private key.
inline constexpr size_t kSniffedBytes = 8192;

// The check every reading of a user's file for a tool goes through, and the search before it
// lists a file. `path` is absolute and standardised; it is refused when it or the file its
// symbolic links lead to lies in a store, or when it is a regular file whose start holds a
// private key. Costs one realpath and one read of kSniffedBytes. Any thread.
Verdict verdict(const std::string& path);
inline bool isRefused(const std::string& path)
{
    return verdict(path) != Verdict::Readable;
}

// Whether the absolute, standardised `path` lies in a store as it is spelled, without resolving
// its links: for the crawler, which never follows a link below the root it resolved once. No
// I/O beyond resolving the stores themselves now and then. Any thread.
bool inCredentialStore(std::string_view path);

// Whether the regular file at `path` starts with a private key (see holdsPrivateKey); false for
// anything else or anything unreadable. One read of kSniffedBytes.
bool fileHoldsPrivateKey(const std::string& path);

// Pure parts, apart for the tests.

// Whether `start`, the first bytes of a file, hold the armour of a private key followed by key
// material: PEM blocks whose label ends in "PRIVATE KEY" (PKCS #1 and #8, EC, DSA, encrypted,
// OpenSSH) and PGP private key blocks, also inside a JSON string (a cloud service account's key
// file). The words alone, or an armour followed by a placeholder, as a text about keys shows
// them, are no key.
bool holdsPrivateKey(std::string_view start);

// The folders the stores are named under.
struct BaseFolders {
    std::string home;
    std::string configHome;   // $XDG_CONFIG_HOME or its default
    std::string dataHome;     // $XDG_DATA_HOME or its default
};

// One store placed under actual folders: everything below `path` (a folder), or `path` alone.
struct StorePlace {
    enum class Shape { Folder, File };
    enum class Except { Nothing, PublicKeysAndKnownHosts };
    std::string path;
    Shape shape = Shape::Folder;
    Except except = Except::Nothing;
};

// The stores of the table under `bases`: those of the configuration and data folders both under
// the XDG folder and under its default in the home folder, where programs that ignore the
// variable keep them.
std::vector<StorePlace> storePlaces(const BaseFolders& bases);

// Whether the absolute, standardised `path` is or lies in one of `places`.
bool inStore(std::string_view path, const std::vector<StorePlace>& places);

}
