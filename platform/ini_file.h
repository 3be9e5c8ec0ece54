#pragma once
// Private-profile files: INI text with "[section]" lines and "key=value" lines.
//
// Each call reads the file afresh and each write rewrites it at once, so several callers may use
// the same file in turn without caching. Section and key names compare without regard to case;
// names with spaces ("Aspect Ratio") are written as they are. Surrounding blanks of names and
// values are ignored when reading. A missing file reads as empty and is created by the first
// write. The first occurrence wins where a section or key is repeated. Lines the module does not
// understand (comments, stray text, empty lines) are kept as they are when the file is rewritten.
// Text is UTF-8; line ends of an existing file ("\r\n" or "\n") are kept.
#include <QString>
#include <QStringList>

namespace velmora::ini {

// The value of key in section, or def when the key is missing. maxChars >= 0 cuts the result to
// that many characters.
QString readString(const QString& file, const QString& section, const QString& key,
    const QString& def = QString(), int maxChars = -1);

// The leading decimal number of the value (optional sign, then digits; "12 kbps" gives 12,
// "abc" gives 0), limited to the int range. Missing key or empty value: def.
int readInt(const QString& file, const QString& section, const QString& key, int def);

// Writes or replaces the key. A new key goes after the last entry of its section; a new section
// goes to the end of the file. Line breaks inside the value are written as spaces so that a
// value can never start a line of its own. Returns false when the file cannot be written.
bool writeString(const QString& file, const QString& section, const QString& key,
    const QString& value);

// Writes the number as decimal text.
bool writeInt(const QString& file, const QString& section, const QString& key, int value);

// Section names in file order (first spelling of each, without brackets).
QStringList sectionNames(const QString& file);

// Key names of a section in file order.
QStringList keyNames(const QString& file, const QString& section);

// Removes the section with its entries. Returns false only when the file cannot be written;
// a missing section is not an error.
bool deleteSection(const QString& file, const QString& section);

// Removes one key. Same result rule as deleteSection.
bool deleteKey(const QString& file, const QString& section, const QString& key);

// The leading decimal number of a text, as readInt reads values; def for an empty text.
int leadingInt(const QString& text, int def);

}  // namespace velmora::ini
