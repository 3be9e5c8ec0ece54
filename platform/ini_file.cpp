#include "platform/ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <climits>
#include <utility>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velmora::ini {

namespace {

// One line as the file holds it: its bytes without the line end, the line end itself (empty
// for a last line without one) and the text the bytes stand for.
struct Line {
    QByteArray bytes;
    QByteArray end;
    QString text;
};

QString decoded(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

Line lineOf(const QString& text, const QByteArray& end) { return Line{text.toUtf8(), end, text}; }

}  // namespace

// The file as its lines.
struct FileEdit::Document {
    std::vector<Line> lines;
    QByteArray lineEnd = "\n";  // for lines the program adds: the one the file already uses
    bool changed = false;
};

namespace {

using Lines = std::vector<Line>;

std::vector<Line> splitLines(const QByteArray& bytes, QByteArray* lineEnd)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    bool firstEnd = true;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        const qsizetype stop = newline < 0 ? bytes.size() : newline;
        qsizetype textEnd = stop;
        if (newline >= 0 && textEnd > start && bytes.at(textEnd - 1) == '\r')
            --textEnd;
        Line line;
        line.bytes = bytes.mid(start, textEnd - start);
        line.end = newline < 0 ? QByteArray() : bytes.mid(textEnd, newline + 1 - textEnd);
        line.text = decoded(line.bytes);
        if (firstEnd && !line.end.isEmpty()) {
            *lineEnd = line.end;
            firstEnd = false;
        }
        lines.push_back(std::move(line));
        start = newline < 0 ? bytes.size() : newline + 1;
    }
    return lines;
}

// Section name of a "[name]" line; nothing for any other line.
std::optional<QString> sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

bool isComment(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

bool isQuoted(const QString& value)
{
    return value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
}

// Key name and value of a "key=value" line; nothing for any other line.
std::optional<std::pair<QString, QString>> entryOf(const QString& line)
{
    if (isComment(line) || sectionOf(line))
        return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return std::nullopt;
    const QString name = line.left(eq).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    QString value = line.mid(eq + 1).trimmed();
    if (isQuoted(value))
        value = value.mid(1, value.size() - 2);
    return std::make_pair(name, value);
}

// The value as it goes after "=": quoted when reading would otherwise lose part of it.
QString storedValue(const QString& value)
{
    if (value != value.trimmed() || isQuoted(value))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// Line range [begin, end) of the first section with that name: begin is its header line.
struct Range {
    size_t begin;
    size_t end;
};

std::optional<Range> findSection(const Lines& lines, const QString& section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i].text);
        if (!name || !sameName(*name, section))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && !sectionOf(lines[end].text))
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> findKey(const Lines& lines, const Range& range, const QString& key)
{
    for (size_t i = range.begin + 1; i < range.end; ++i) {
        const auto entry = entryOf(lines[i].text);
        if (entry && sameName(entry->first, key))
            return i;
    }
    return std::nullopt;
}

QString flattened(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The file's bytes reach the disk before the rename makes them the file.
bool flushToDisk(QSaveFile& file)
{
    if (!file.flush())
        return false;
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

}  // namespace

FileEdit::FileEdit(const QString& file) : file_(file), doc_(std::make_unique<Document>())
{
    doc_->lines = splitLines(readAll(file), &doc_->lineEnd);
}

FileEdit::~FileEdit() = default;

void FileEdit::writeString(const QString& section, const QString& key, const QString& value)
{
    std::vector<Line>& lines = doc_->lines;
    const QString flat = flattened(value);
    const QString text = key.trimmed() + QLatin1Char('=') + storedValue(flat);
    if (const auto range = findSection(lines, section)) {
        if (const auto at = findKey(lines, *range, key)) {
            if (entryOf(lines[*at].text)->second == flat)
                return;  // the line keeps its bytes
            lines[*at] = lineOf(text, lines[*at].end);
        } else {
            // After the section's last entry, so that an empty line that separates it from the
            // next section stays in front of that section.
            size_t insertAt = range->end;
            while (insertAt > range->begin + 1 && lines[insertAt - 1].text.trimmed().isEmpty())
                --insertAt;
            Line entry = lineOf(text, doc_->lineEnd);
            if (insertAt == lines.size() && lines.back().end.isEmpty())
                std::swap(entry.end, lines.back().end);  // the file still ends without one
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
        }
    } else {
        if (!lines.empty() && lines.back().end.isEmpty())
            lines.back().end = doc_->lineEnd;  // the last old line gets its line end
        lines.push_back(lineOf(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'), doc_->lineEnd));
        lines.push_back(lineOf(text, doc_->lineEnd));
    }
    doc_->changed = true;
}

void FileEdit::writeInt(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void FileEdit::deleteSection(const QString& section)
{
    std::vector<Line>& lines = doc_->lines;
    if (const auto range = findSection(lines, section)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->begin),
            lines.begin() + static_cast<std::ptrdiff_t>(range->end));
        doc_->changed = true;
    }
}

void FileEdit::deleteKey(const QString& section, const QString& key)
{
    std::vector<Line>& lines = doc_->lines;
    const auto range = findSection(lines, section);
    if (!range)
        return;
    if (const auto at = findKey(lines, *range, key)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
        doc_->changed = true;
    }
}

void FileEdit::appendLineEnd()
{
    std::vector<Line>& lines = doc_->lines;
    if (!lines.empty() && lines.back().end.isEmpty())
        lines.back().end = doc_->lineEnd;
    else
        lines.push_back(lineOf(QString(), doc_->lineEnd));
    doc_->changed = true;
}

void FileEdit::clear()
{
    doc_->lines.clear();
    doc_->changed = true;
}

bool FileEdit::save()
{
    if (!doc_->changed)
        return true;  // the file already holds every value
    QByteArray bytes;
    for (const Line& line : doc_->lines)
        bytes += line.bytes + line.end;
    // QSaveFile writes a temporary file in the same folder and renames it over the old file on
    // commit; until then the old file stays as it was, and a failure removes the temporary file.
    QSaveFile file(file_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size() || !flushToDisk(file))
        return false;  // the temporary file goes with `file`
    if (!file.commit())
        return false;
    doc_->changed = false;
    return true;
}

QString readString(const QString& file, const QString& section, const QString& key, const QString& def, int maxChars)
{
    QByteArray lineEnd;
    const std::vector<Line> lines = splitLines(readAll(file), &lineEnd);
    QString value = def;
    if (const auto range = findSection(lines, section)) {
        if (const auto line = findKey(lines, *range, key))
            value = entryOf(lines[*line].text)->second;
    }
    if (maxChars >= 0 && value.size() > maxChars)
        value.truncate(maxChars);
    return value;
}

int leadingInt(const QString& text, int def)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return def;
    qsizetype i = 0;
    bool negative = false;
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        negative = t.at(0) == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        if (value <= INT_MAX)  // stop growing once past the int range
            value = value * 10 + (c.unicode() - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int readInt(const QString& file, const QString& section, const QString& key, int def)
{
    return leadingInt(readString(file, section, key), def);
}

bool writeString(const QString& file, const QString& section, const QString& key, const QString& value)
{
    FileEdit edit(file);
    edit.writeString(section, key, value);
    return edit.save();
}

bool writeInt(const QString& file, const QString& section, const QString& key, int value)
{
    return writeString(file, section, key, QString::number(value));
}

QStringList sectionNames(const QString& file)
{
    QByteArray lineEnd;
    const std::vector<Line> lines = splitLines(readAll(file), &lineEnd);
    QStringList names;
    for (const Line& line : lines) {
        const auto name = sectionOf(line.text);
        if (!name)
            continue;
        bool seen = false;
        for (const QString& known : names)
            seen = seen || sameName(known, *name);
        if (!seen)
            names << *name;
    }
    return names;
}

QStringList keyNames(const QString& file, const QString& section)
{
    QByteArray lineEnd;
    const std::vector<Line> lines = splitLines(readAll(file), &lineEnd);
    QStringList names;
    if (const auto range = findSection(lines, section)) {
        for (size_t i = range->begin + 1; i < range->end; ++i) {
            if (const auto entry = entryOf(lines[i].text))
                names << entry->first;
        }
    }
    return names;
}

bool deleteSection(const QString& file, const QString& section)
{
    FileEdit edit(file);
    edit.deleteSection(section);
    return edit.save();
}

bool deleteKey(const QString& file, const QString& section, const QString& key)
{
    FileEdit edit(file);
    edit.deleteKey(section, key);
    return edit.save();
}

}  // namespace velmora::ini
