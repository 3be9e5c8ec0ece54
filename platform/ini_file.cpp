#include "platform/ini_file.h"

#include <QFile>
#include <QSaveFile>

#include <climits>
#include <optional>
#include <vector>

namespace velmora::ini {

namespace {

// The file as its lines, without their line ends.
struct Document {
    std::vector<QString> lines;
    QString lineEnd = QStringLiteral("\n");
    bool endsWithLineEnd = true;
};

Document load(const QString& path)
{
    Document doc;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return doc;
    const QString text = QString::fromUtf8(file.readAll());
    if (text.isEmpty())
        return doc;
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    if (firstBreak > 0 && text.at(firstBreak - 1) == QLatin1Char('\r'))
        doc.lineEnd = QStringLiteral("\r\n");
    QStringList parts = text.split(QLatin1Char('\n'));
    doc.endsWithLineEnd = parts.last().isEmpty();
    if (doc.endsWithLineEnd)
        parts.removeLast();
    for (QString& line : parts) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        doc.lines.push_back(line);
    }
    return doc;
}

bool save(const QString& path, const Document& doc)
{
    QString text;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        text += doc.lines[i];
        if (i + 1 < doc.lines.size() || doc.endsWithLineEnd)
            text += doc.lineEnd;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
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
    return std::make_pair(name, line.mid(eq + 1).trimmed());
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Line range [begin, end) of the first section with that name: begin is its header line.
struct Range {
    size_t begin;
    size_t end;
};

std::optional<Range> findSection(const Document& doc, const QString& section)
{
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const auto name = sectionOf(doc.lines[i]);
        if (!name || !sameName(*name, section))
            continue;
        size_t end = i + 1;
        while (end < doc.lines.size() && !sectionOf(doc.lines[end]))
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> findKey(const Document& doc, const Range& range, const QString& key)
{
    for (size_t i = range.begin + 1; i < range.end; ++i) {
        const auto entry = entryOf(doc.lines[i]);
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

}  // namespace

QString readString(const QString& file, const QString& section, const QString& key,
    const QString& def, int maxChars)
{
    const Document doc = load(file);
    QString value = def;
    if (const auto range = findSection(doc, section)) {
        if (const auto line = findKey(doc, *range, key))
            value = entryOf(doc.lines[*line])->second;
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

bool writeString(const QString& file, const QString& section, const QString& key,
    const QString& value)
{
    Document doc = load(file);
    const QString line = key.trimmed() + QLatin1Char('=') + flattened(value);
    if (const auto range = findSection(doc, section)) {
        if (const auto at = findKey(doc, *range, key)) {
            doc.lines[*at] = line;
        } else {
            // After the section's last entry, so that an empty line that separates it from the
            // next section stays in front of that section.
            size_t insertAt = range->end;
            while (insertAt > range->begin + 1 && doc.lines[insertAt - 1].trimmed().isEmpty())
                --insertAt;
            doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
        }
    } else {
        doc.endsWithLineEnd = true;  // the last old line gets its line end back
        doc.lines.push_back(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        doc.lines.push_back(line);
    }
    return save(file, doc);
}

bool writeInt(const QString& file, const QString& section, const QString& key, int value)
{
    return writeString(file, section, key, QString::number(value));
}

QStringList sectionNames(const QString& file)
{
    const Document doc = load(file);
    QStringList names;
    for (const QString& line : doc.lines) {
        const auto name = sectionOf(line);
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
    const Document doc = load(file);
    QStringList names;
    if (const auto range = findSection(doc, section)) {
        for (size_t i = range->begin + 1; i < range->end; ++i) {
            if (const auto entry = entryOf(doc.lines[i]))
                names << entry->first;
        }
    }
    return names;
}

bool deleteSection(const QString& file, const QString& section)
{
    Document doc = load(file);
    const auto range = findSection(doc, section);
    if (!range)
        return true;
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(range->begin),
        doc.lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    return save(file, doc);
}

bool deleteKey(const QString& file, const QString& section, const QString& key)
{
    Document doc = load(file);
    const auto range = findSection(doc, section);
    if (!range)
        return true;
    const auto at = findKey(doc, *range, key);
    if (!at)
        return true;
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return save(file, doc);
}

}  // namespace velmora::ini
