#pragma once
// Private-profile files: INI text with "[section]" lines and "key=value" lines.
//
// Each call reads the file afresh and each write replaces it at once, so several callers may use
// the same file in turn without caching. A write builds the whole new file beside the old one
// and renames it over the old one: a reader or a crash sees either the old or the new file,
// never a mix, and a failed write leaves the old file as it was. Several changes that belong
// together (all the settings of a save) go through one FileEdit and so through one replace.
//
// Section and key names compare without regard to case; names with spaces ("Aspect Ratio") are
// written as they are. Surrounding blanks of names and values are ignored when reading; a value
// whose own edge blanks matter is written between double quotes, and one pair of double quotes
// around a value is dropped when reading, so every value reads back as it was written. A
// missing file reads as empty and is created by the first write. The first occurrence wins
// where a section or key is repeated. Lines the module does not understand (comments, stray
// text, empty lines) and every line a write does not change keep their bytes and line ends.
// Text is UTF-8; a line that is not valid UTF-8 (a file from a system with a one-byte code
// page) is read as Latin-1.
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::ini {

// The value of key in section, or def when the key is missing. maxChars >= 0 cuts the result to
// that many characters.
QString readString(
    const QString& file, const QString& section, const QString& key, const QString& def = QString(), int maxChars = -1);

// The leading decimal number of the value (optional sign, then digits; "12 kbps" gives 12,
// "abc" gives 0), limited to the int range. Missing key or empty value: def.
int readInt(const QString& file, const QString& section, const QString& key, int def);

// Writes or replaces the key. A new key goes after the last entry of its section; a new section
// goes to the end of the file. Line breaks inside the value are written as spaces so that a
// value can never start a line of its own. A key that already holds the value keeps its line
// as it is. Returns false when the file cannot be written.
bool writeString(const QString& file, const QString& section, const QString& key, const QString& value);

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

// Changes to one file made in memory and written by save() in one replace of the file. Each
// change has the effect of the free function of the same purpose above.
class FileEdit {
public:
    // Starts from the file as it is now (empty when it is missing).
    explicit FileEdit(const QString& file);
    ~FileEdit();
    FileEdit(const FileEdit&) = delete;
    FileEdit& operator=(const FileEdit&) = delete;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInt(const QString& section, const QString& key, int value);
    void deleteSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);
    // Ends the last line when it has no line end, else adds an empty line: the empty line that
    // separates the next section from the one before.
    void appendLineEnd();
    // Forgets every line: the file is written from nothing.
    void clear();

    // Writes the file in one replace. False when it cannot be written (the old file is then
    // unchanged and no temporary file is left).
    bool save();

private:
    struct Document;
    QString file_;
    std::unique_ptr<Document> doc_;
};

}  // namespace velmora::ini
