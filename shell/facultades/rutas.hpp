// Path text on this desktop's rules (POSIX: "/" separates, a leading "/" makes a path absolute).
// Pure string work: nothing here looks at the file system, so a page asking about a path learns
// nothing about the disk.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmor::shell::rutas {

bool es_absoluta(std::string_view ruta);

// Drops "." and empty segments and folds ".." into the segment before it; ".." above the root
// of an absolute path stays at the root, and above the start of a relative one it is kept.
// A trailing "/" survives. The empty path is ".".
std::string normalizar(std::string_view ruta);

// The non-empty parts joined by "/" and normalised; "." when every part is empty.
std::string unir(std::span<const std::string> partes);

// Reads the parts from right to left until one is absolute, puts `carpeta_actual` in front when
// none is, and normalises without a trailing "/".
std::string resolver(std::span<const std::string> partes, std::string_view carpeta_actual);

// The path without its last segment: "/a/b/" → "/a", "a" → ".", "/" → "/".
std::string carpeta(std::string_view ruta);

// The last segment, trailing "/" ignored: "/a/b.txt" → "b.txt", "/" → "". When `sufijo` ends
// the segment and is not all of it, it is cut off.
std::string nombre_base(std::string_view ruta, std::string_view sufijo = {});

// From the last "." of the last segment to its end: "a/b.tar.gz" → ".gz", "a." → ".". A
// segment whose only dots lead it (".bashrc", "..") has no extension: "".
std::string extension(std::string_view ruta);

// Whether the text of a user-dirs.dirs file (the XDG user folders: lines such as
// XDG_DESKTOP_DIR="$HOME/Escritorio") sets `variable` to a folder. A line that sets it to
// "$HOME" itself turns the folder off, and counts as not setting it.
bool fija_la_carpeta(std::string_view carpetas_del_usuario, std::string_view variable);

}  // namespace velmor::shell::rutas
