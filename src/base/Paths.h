#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nearkit {

// $HOME when it is an absolute path, else the password database entry of the current user:
// a relative HOME would put our files under whatever folder the process was started in.
std::string homeFolder();

// "~" and "~/…" → the home folder; "~name/…" → that user's home (left alone when unknown).
std::string expandTilde(std::string_view path);

// Tilde expansion, relative paths against the current directory, "." and ".." removed
// lexically, repeated and trailing slashes dropped. The path names the same file as
// the AI app meant; symbolic links are not resolved.
std::string standardizedPath(std::string_view path);

// The absolute form of `path` with "." and ".." removed lexically (never above the root) and
// repeated and trailing slashes dropped; "/" when nothing is left.
std::string withoutDotSegments(std::string_view path);

// The path with every symbolic link resolved (realpath); nothing when it does not exist.
std::optional<std::string> resolvedPath(const std::string& path);

// "/a/b/c.PDF" → "PDF"; "" when the last component has no extension (".profile" has none).
std::string pathExtension(std::string_view path);

// The extension of the path's last component, ASCII letters lower-cased; empty when it has none.
std::string lowercasedExtension(std::string_view path);

std::string lastPathComponent(std::string_view path);
std::string parentFolder(std::string_view path);

enum class FileKind { Missing, File, Folder };
// Follows symbolic links, like the file manager's existence check.
FileKind fileKind(const std::string& path);
std::optional<uint64_t> fileSize(const std::string& path);
bool isExecutableFile(const std::string& path);

// ${XDG_CONFIG_HOME:-$HOME/.config}, ${XDG_CACHE_HOME:-$HOME/.cache} and ${XDG_DATA_HOME:-$HOME/.local/share}.
std::string configHome();
std::string cacheHome();
std::string dataHome();

// Creates the folder and its parents (mode 0700 for the ones it makes, whatever the umask).
// True when it exists afterwards.
bool makeFolders(const std::string& path);

// A folder of Nearkit's own under the cache or config folder: made as above, and given mode 0700
// even when it existed with a wider one, because it holds the text of the user's files.
bool makePrivateFolder(const std::string& path);

// Gives an existing file or folder of ours exactly `mode`. Anything missing, or owned by another
// user, is left alone: tightening is a courtesy of the owner, never a reason to fail.
void restrictMode(const std::string& path, unsigned mode);

}
