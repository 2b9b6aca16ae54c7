#include "base/CredentialFiles.h"

#include "base/FileContents.h"
#include "base/Paths.h"
#include "base/Time.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace nearkit::CredentialFiles {

namespace {

using Shape = StorePlace::Shape;
using Except = StorePlace::Except;

enum class Base { Home, ConfigHome, DataHome };

struct Store {
    Base base;
    std::string_view path;   // under the base folder
    Shape shape;
    Except except = Except::Nothing;
};

// The credential stores of the programs users run, each with why it is here. Stores of the
// configuration and data folders are named under them, and so found both under the XDG folders
// and under their defaults.
constexpr std::array kStores {
    // SSH private keys, and the configuration naming which key opens which host. Public keys and
    // the hosts it knows are no secret, and users ask about them.
    Store { Base::Home, ".ssh", Shape::Folder, Except::PublicKeysAndKnownHosts },
    // GnuPG's private keys.
    Store { Base::Home, ".gnupg", Shape::Folder },
    // AWS access keys and single-sign-on tokens.
    Store { Base::Home, ".aws", Shape::Folder },
    // Azure CLI access tokens and service principal secrets.
    Store { Base::Home, ".azure", Shape::Folder },
    // Google Cloud SDK credentials and access tokens.
    Store { Base::ConfigHome, "gcloud", Shape::Folder },
    // Kubernetes configurations carry client keys and bearer tokens.
    Store { Base::Home, ".kube", Shape::Folder },
    // Container registry logins, base64 in the clear.
    Store { Base::Home, ".docker/config.json", Shape::File },
    // Passwords for hosts, in the clear (curl, ftp, git).
    Store { Base::Home, ".netrc", Shape::File },
    // PostgreSQL passwords, in the clear.
    Store { Base::Home, ".pgpass", Shape::File },
    // Git's credential store, tokens in the clear; git keeps the same store in its configuration
    // folder too.
    Store { Base::Home, ".git-credentials", Shape::File },
    Store { Base::ConfigHome, "git/credentials", Shape::File },
    // pass: every password, one encrypted file each.
    Store { Base::Home, ".password-store", Shape::Folder },
    // The desktop keyring: the login passwords of every program that stores them there.
    Store { Base::DataHome, "keyrings", Shape::Folder },
    // Browser profiles: saved passwords, cookies that are logged-in sessions, and tokens.
    Store { Base::Home, ".mozilla", Shape::Folder },
    Store { Base::ConfigHome, "google-chrome", Shape::Folder },
    Store { Base::ConfigHome, "chromium", Shape::Folder },
    Store { Base::ConfigHome, "BraveSoftware", Shape::Folder },
    Store { Base::ConfigHome, "microsoft-edge", Shape::Folder },
};

std::string under(const std::string& folder, std::string_view path)
{
    return withoutDotSegments(folder + "/" + std::string(path));
}

bool isExcepted(std::string_view path, Except except)
{
    if (except == Except::Nothing)
        return false;
    std::string name = lastPathComponent(path);
    return name == "known_hosts" || (name.size() > 4 && name.ends_with(".pub"));
}

bool operator==(const BaseFolders& a, const BaseFolders& b)
{
    return a.home == b.home && a.configHome == b.configHome && a.dataHome == b.dataHome;
}

// The stores as spelled under the folders the environment names, under those folders with their
// links resolved, and each existing store with its own links resolved (a ~/.ssh that links to
// another disk), so that a resolved path is compared with resolved stores.
std::vector<StorePlace> resolvedPlaces(const BaseFolders& bases)
{
    std::vector<StorePlace> places = storePlaces(bases);
    auto resolvedBase = [](const std::string& folder) { return resolvedPath(folder).value_or(folder); };
    for (auto& place : storePlaces({ resolvedBase(bases.home), resolvedBase(bases.configHome), resolvedBase(bases.dataHome) }))
        places.push_back(std::move(place));
    size_t spelled = places.size();
    for (size_t k = 0; k < spelled; ++k) {
        if (auto resolved = resolvedPath(places[k].path); resolved && *resolved != places[k].path)
            places.push_back({ std::move(*resolved), places[k].shape, places[k].except });
    }
    return places;
}

// Resolving the stores takes a few dozen system calls, too many for every file of a search's
// walk: they are resolved again when the environment names other folders, and otherwise at
// most this often, so that a store made or moved while Nearkit runs is seen soon.
constexpr auto kPlacesLifetime = std::chrono::seconds(10);

std::shared_ptr<const std::vector<StorePlace>> currentPlaces()
{
    static std::mutex mutex;
    static BaseFolders key;
    static std::shared_ptr<const std::vector<StorePlace>> places;
    static SteadyClock::time_point resolvedAt;

    BaseFolders bases { homeFolder(), configHome(), dataHome() };
    std::lock_guard lock(mutex);
    if (!places || !(bases == key) || SteadyClock::now() - resolvedAt > kPlacesLifetime) {
        places = std::make_shared<const std::vector<StorePlace>>(resolvedPlaces(bases));
        key = std::move(bases);
        resolvedAt = SteadyClock::now();
    }
    return places;
}

bool isBlankOrEscapedLineEnd(std::string_view text, size_t& at)
{
    if (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
        ++at;
        return true;
    }
    // Inside a JSON string, line ends are escapes.
    if (at + 1 < text.size() && text[at] == '\\' && (text[at + 1] == 'n' || text[at + 1] == 'r')) {
        at += 2;
        return true;
    }
    return false;
}

void skipBlanks(std::string_view text, size_t& at)
{
    while (isBlankOrEscapedLineEnd(text, at)) { }
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isBase64(char c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '/' || c == '=';
}

// Skips one "Proc-Type: 4,ENCRYPTED" or "Version: GnuPG" header line, if one starts at `at`.
bool skipHeaderLine(std::string_view text, size_t& at)
{
    size_t end = at;
    while (end < text.size() && (isAsciiLetter(text[end]) || isAsciiDigit(text[end]) || text[end] == '-'))
        ++end;
    if (end == at || end >= text.size() || text[end] != ':')
        return false;
    while (end < text.size() && text[end] != '\n' && !(text[end] == '\\' && end + 1 < text.size() && text[end + 1] == 'n'))
        ++end;
    at = end;
    return true;
}

bool isPrivateKeyLabel(std::string_view label)
{
    constexpr size_t kLongestLabel = 64;
    if (label.empty() || label.size() > kLongestLabel)
        return false;
    for (char c : label) {
        if (!(c >= 'A' && c <= 'Z') && !isAsciiDigit(c) && c != ' ')
            return false;
    }
    return label.ends_with("PRIVATE KEY") || label == "PGP PRIVATE KEY BLOCK";
}

// Key material after an armour: header lines, then base64. A window that ends before enough of
// it could be seen counts as key, since what follows was not looked at.
bool keyMaterialFollows(std::string_view text)
{
    constexpr int kMostHeaders = 8;
    constexpr size_t kMaterial = 16;
    size_t at = 0;
    skipBlanks(text, at);
    for (int header = 0; header < kMostHeaders && skipHeaderLine(text, at); ++header)
        skipBlanks(text, at);
    size_t material = 0;
    while (at < text.size() && material < kMaterial && isBase64(text[at])) {
        ++at;
        ++material;
    }
    return material == kMaterial || at == text.size();
}

}

bool holdsPrivateKey(std::string_view start)
{
    constexpr std::string_view kBegin = "-----BEGIN ";
    constexpr std::string_view kDashes = "-----";
    for (size_t at = start.find(kBegin); at != std::string_view::npos; at = start.find(kBegin, at + 1)) {
        size_t label = at + kBegin.size();
        size_t labelEnd = start.find(kDashes, label);
        if (labelEnd == std::string_view::npos)
            return false;
        if (isPrivateKeyLabel(start.substr(label, labelEnd - label)) && keyMaterialFollows(start.substr(labelEnd + kDashes.size())))
            return true;
    }
    return false;
}

std::vector<StorePlace> storePlaces(const BaseFolders& bases)
{
    std::vector<StorePlace> places;
    for (const auto& store : kStores) {
        auto add = [&](const std::string& folder) {
            std::string path = under(folder, store.path);
            for (const auto& place : places) {
                if (place.path == path)
                    return;
            }
            places.push_back({ std::move(path), store.shape, store.except });
        };
        switch (store.base) {
        case Base::Home: add(bases.home); break;
        case Base::ConfigHome:
            add(bases.configHome);
            add(under(bases.home, ".config"));
            break;
        case Base::DataHome:
            add(bases.dataHome);
            add(under(bases.home, ".local/share"));
            break;
        }
    }
    return places;
}

bool inStore(std::string_view path, const std::vector<StorePlace>& places)
{
    for (const auto& place : places) {
        if (path == place.path)
            return true;
        bool below
            = place.shape == Shape::Folder && path.size() > place.path.size() && path.starts_with(place.path) && path[place.path.size()] == '/';
        if (below && !isExcepted(path, place.except))
            return true;
    }
    return false;
}

bool inCredentialStore(std::string_view path)
{
    return inStore(path, *currentPlaces());
}

bool fileHoldsPrivateKey(const std::string& path)
{
    auto start = readFileStart(path, kSniffedBytes);
    return start && holdsPrivateKey(*start);
}

Verdict verdict(const std::string& path)
{
    auto places = currentPlaces();
    std::string resolved = resolvedPath(path).value_or(path);
    if (inStore(path, *places) || inStore(resolved, *places))
        return Verdict::InCredentialStore;
    if (fileHoldsPrivateKey(resolved))
        return Verdict::HoldsPrivateKey;
    return Verdict::Readable;
}

}
