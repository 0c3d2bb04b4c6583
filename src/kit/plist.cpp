#include "kit/plist.h"

#include <QDateTime>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

constexpr int maxDepth = 64;

bool writeValue(QXmlStreamWriter& w, const QVariant& value, int depth)
{
    if (depth > maxDepth)
        return false;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        w.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        w.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return false;
        w.writeTextElement(QStringLiteral("real"), QString::number(d, 'g', 17));
        return true;
    }
    case QMetaType::QString:
        w.writeTextElement(QStringLiteral("string"), value.toString());
        return true;
    case QMetaType::QByteArray:
        w.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return true;
    case QMetaType::QDateTime:
        w.writeTextElement(QStringLiteral("date"), value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
        return true;
    case QMetaType::QStringList: {
        w.writeStartElement(QStringLiteral("array"));
        for (const QString& s : value.toStringList())
            w.writeTextElement(QStringLiteral("string"), s);
        w.writeEndElement();
        return true;
    }
    case QMetaType::QVariantList: {
        w.writeStartElement(QStringLiteral("array"));
        for (const QVariant& e : value.toList()) {
            if (!writeValue(w, e, depth + 1))
                return false;
        }
        w.writeEndElement();
        return true;
    }
    case QMetaType::QVariantMap: {
        w.writeStartElement(QStringLiteral("dict"));
        const QVariantMap m = value.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) {
            w.writeTextElement(QStringLiteral("key"), it.key());
            if (!writeValue(w, it.value(), depth + 1))
                return false;
        }
        w.writeEndElement();
        return true;
    }
    default:
        return false;
    }
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : r(bytes) {}

    std::optional<QVariant> document()
    {
        // Skip the prolog and the DOCTYPE up to <plist>.
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement())
                break;
        }
        if (!r.isStartElement() || r.name() != QLatin1String("plist"))
            return std::nullopt;
        if (!nextElement())
            return std::nullopt;
        auto root = value(0);
        if (!root)
            return std::nullopt;
        // Only </plist> may follow.
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement())
                return std::nullopt;
        }
        if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return std::nullopt;
        return root;
    }

private:
    // Advances to the next start element inside the current one; false at
    // the current element's end.
    bool nextElement()
    {
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement())
                return true;
            if (r.isEndElement())
                return false;
            if (r.isCharacters() && !r.isWhitespace())
                return false;
        }
        return false;
    }

    std::optional<QVariant> value(int depth)
    {
        if (depth > maxDepth || r.hasError())
            return std::nullopt;
        const QString tag = r.name().toString();
        if (tag == QLatin1String("true") || tag == QLatin1String("false")) {
            if (!r.readElementText().isEmpty())
                return std::nullopt;
            return QVariant(tag == QLatin1String("true"));
        }
        if (tag == QLatin1String("integer")) {
            bool ok = false;
            const qint64 n = r.readElementText().trimmed().toLongLong(&ok);
            return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
        }
        if (tag == QLatin1String("real")) {
            bool ok = false;
            const double d = r.readElementText().trimmed().toDouble(&ok);
            return ok && std::isfinite(d) ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
        }
        if (tag == QLatin1String("string"))
            return QVariant(r.readElementText());
        if (tag == QLatin1String("data")) {
            QByteArray text = r.readElementText().toLatin1();
            text = text.simplified().replace(' ', QByteArray());
            auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
            return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
        }
        if (tag == QLatin1String("date")) {
            QDateTime d = QDateTime::fromString(r.readElementText().trimmed(), Qt::ISODate);
            return d.isValid() ? std::optional<QVariant>(QVariant(d.toUTC())) : std::nullopt;
        }
        if (tag == QLatin1String("array")) {
            QVariantList list;
            bool allStrings = true;
            while (nextElement()) {
                auto e = value(depth + 1);
                if (!e)
                    return std::nullopt;
                allStrings = allStrings && e->metaType().id() == QMetaType::QString;
                list << *e;
            }
            if (r.hasError() || !r.isEndElement())
                return std::nullopt;
            if (allStrings) {
                QStringList strings;
                for (const QVariant& v : list)
                    strings << v.toString();
                return QVariant(strings);
            }
            return QVariant(list);
        }
        if (tag == QLatin1String("dict")) {
            QVariantMap map;
            while (nextElement()) {
                if (r.name() != QLatin1String("key"))
                    return std::nullopt;
                const QString key = r.readElementText();
                if (r.hasError() || !nextElement())
                    return std::nullopt;
                auto e = value(depth + 1);
                if (!e)
                    return std::nullopt;
                map.insert(key, *e);
            }
            if (r.hasError() || !r.isEndElement())
                return std::nullopt;
            return QVariant(map);
        }
        return std::nullopt;
    }

    QXmlStreamReader r;
};

} // namespace

std::optional<QByteArray> Plist::write(const QVariantMap& dictionary)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(-1); // tabs, as property lists are usually indented
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeDTD(QStringLiteral(
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    w.writeStartElement(QStringLiteral("plist"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    if (!writeValue(w, QVariant(dictionary), 0))
        return std::nullopt;
    w.writeEndElement();
    w.writeEndDocument();
    if (w.hasError())
        return std::nullopt;
    return out;
}

std::optional<QVariantMap> Plist::readDictionary(const QByteArray& bytes)
{
    Reader reader(bytes);
    auto root = reader.document();
    if (!root || root->metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return root->toMap();
}
