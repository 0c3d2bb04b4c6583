#include "features/agent/rules/permission_explanations.h"

#include "kit/count_text.h"
#include "kit/plain_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>
#include <initializer_list>

namespace {

using JSONLookup::stringAt;
using JSONLookup::textAt;
using JSONLookup::valueAt;

QString join(const std::optional<QString>& path, const QString& text)
{
    QStringList parts;
    if (path)
        parts.append(*path);
    if (!text.isEmpty())
        parts.append(text);
    return parts.join(QStringLiteral("\n\n"));
}

/// One side of an edit: the text under `key` (else under `fallback`), or
/// the pieces of the "edits" list under `key`.
QString editText(const std::optional<JSONValue>& input, const QString& key, const QString& fallback = QString())
{
    QString text;
    if (auto s = stringAt(input, key))
        text = *s;
    else if (auto source = fallback.isEmpty() ? std::nullopt : stringAt(input, fallback))
        text = *source;
    if (!text.isEmpty() || !input)
        return text;
    const auto edits = valueAt(input, QStringLiteral("edits"));
    const auto list = edits ? edits->arrayValue() : std::nullopt;
    if (!list)
        return text;
    QStringList pieces;
    for (const JSONValue& edit : *list) {
        const auto object = edit.objectValue();
        if (!object || object->isEmpty())
            continue;
        const auto piece = object->value(key).stringValue();
        if (piece)
            pieces.append(*piece);
    }
    return pieces.join(QStringLiteral("\n…\n"));
}

bool hasAny(const QString& normalised, std::initializer_list<const char*> patterns)
{
    for (const char* p : patterns)
        if (normalised.contains(QString::fromUtf8(p)))
            return true;
    return false;
}

QString placeText(const QString& destination)
{
    if (destination == QLatin1String("localSettings"))
        return QStringLiteral("dieses Projekt, nur für dich");
    if (destination == QLatin1String("projectSettings"))
        return QStringLiteral("dieses Projekt");
    if (destination == QLatin1String("userSettings"))
        return QStringLiteral("alle Projekte");
    if (destination == QLatin1String("session"))
        return QStringLiteral("diese Sitzung");
    return destination;
}

QString modeText(const QString& mode)
{
    if (mode == QLatin1String("acceptEdits"))
        return QStringLiteral("Dateiänderungen ohne Nachfrage");
    if (mode == QLatin1String("bypassPermissions"))
        return QStringLiteral("alles ohne Nachfrage");
    if (mode == QLatin1String("plan"))
        return QStringLiteral("Planmodus");
    if (mode == QLatin1String("default"))
        return QStringLiteral("normaler Modus");
    return QStringLiteral("Modus ") + mode;
}

} // namespace

PermissionDetail::PermissionDetail(const QString& tool, const std::optional<JSONValue>& input)
{
    std::optional<QString> path;
    for (const char* key : {"file_path", "notebook_path", "path"}) {
        path = stringAt(input, QString::fromLatin1(key));
        if (path)
            break;
    }

    if (tool == QLatin1String("Bash")) {
        title = QStringLiteral("Befehl ausführen");
        const QString command = textAt(input, QStringLiteral("command"));
        body = command;
        if (auto description = stringAt(input, QStringLiteral("description"))) {
            const QString trimmed = description->trimmed();
            if (!trimmed.isEmpty())
                note = PlainText::visible(trimmed);
        }
        warnings = warningsFor(command);
    } else if (tool == QLatin1String("Write")) {
        title = QStringLiteral("Datei schreiben");
        body = join(path, preview(textAt(input, QStringLiteral("content"))));
    } else if (tool == QLatin1String("Edit") || tool == QLatin1String("MultiEdit")
               || tool == QLatin1String("NotebookEdit")) {
        title = QStringLiteral("Datei bearbeiten");
        // What goes, then what comes in its place; a pure insertion shows
        // only the new text.
        const QString before = editText(input, QStringLiteral("old_string"));
        const QString after = preview(editText(input, QStringLiteral("new_string"), QStringLiteral("new_source")));
        body = before.isEmpty() ? join(path, after)
                                : join(path, QStringLiteral("Alt:\n") + preview(before) + QStringLiteral("\n\nNeu:\n") + after);
    } else if (tool == QLatin1String("Read")) {
        title = QStringLiteral("Datei lesen");
        body = path.value_or(QString());
    } else if (tool == QLatin1String("WebFetch")) {
        title = QStringLiteral("Webseite lesen");
        body = textAt(input, QStringLiteral("url"));
    } else if (tool == QLatin1String("WebSearch")) {
        title = QStringLiteral("Im Web suchen");
        body = textAt(input, QStringLiteral("query"));
    } else if (tool.startsWith(QLatin1String("mcp__"))) {
        QStringList parts = tool.split(QStringLiteral("__"), Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            parts.removeFirst();
        title = QStringLiteral("Werkzeug ") + parts.join(QStringLiteral(" · "));
        body = pretty(input);
    } else if (!tool.isEmpty()) {
        title = QStringLiteral("Werkzeug ") + tool;
        body = pretty(input);
    } else {
        title = QStringLiteral("Werkzeug");
        body = pretty(input);
    }
    // What the agent sent is shown exactly as it acts: nothing in it may hide,
    // reorder or overwrite the rest.
    title = PlainText::visible(title);
    body = PlainText::visible(body);
}

QString PermissionDetail::preview(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('\n'));
    if (pieces.size() <= maxContentLines)
        return text;
    return pieces.mid(0, maxContentLines).join(QLatin1Char('\n')) + QStringLiteral("\n… ")
        + CountText::of(pieces.size() - maxContentLines, QStringLiteral("weitere Zeile"), QStringLiteral("weitere Zeilen"));
}

QString PermissionDetail::pretty(const std::optional<JSONValue>& input)
{
    if (!input)
        return QStringLiteral("{}");
    const JSONValue::Kind kind = input->kind();
    if (kind != JSONValue::Kind::Array && kind != JSONValue::Kind::Object)
        return QString::fromUtf8(input->encode());
    const QJsonValue json = input->toJson();
    const QJsonDocument doc = json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
    QString text = QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("{}") : text;
}

QStringList PermissionDetail::warningsFor(const QString& command)
{
    const QString normalised = QLatin1Char(' ')
        + command.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(QLatin1Char(' '))
        + QLatin1Char(' ');
    QStringList out;
    if (hasAny(normalised, {" rm ", " rmdir ", " trash "}))
        out << QStringLiteral("löscht Dateien");
    if (hasAny(normalised, {" sudo "}))
        out << QStringLiteral("mit Administratorrechten");
    if (hasAny(normalised, {"curl ", "wget "}) && hasAny(normalised, {"| sh", "| bash", "| zsh", "|sh", "|bash", "|zsh"}))
        out << QStringLiteral("führt ein heruntergeladenes Skript aus");
    if (hasAny(normalised, {" git push --force", " git push -f ", " git reset --hard", " git clean -"}))
        out << QStringLiteral("überschreibt Git-Stand");
    if (hasAny(normalised, {" > ~/", " >~/", " >> ~/", " > /etc/", " chmod ", " chown "}))
        out << QStringLiteral("ändert Dateien oder Rechte ausserhalb des Projekts");
    if (hasAny(normalised, {" dd ", " mkfs", " diskutil erase"}))
        out << QStringLiteral("schreibt direkt auf ein Laufwerk");
    return out;
}

QStringList PermissionDetail::alwaysRules(const std::optional<JSONValue>& suggestions)
{
    QStringList out;
    const auto list = suggestions ? suggestions->arrayValue() : std::nullopt;
    if (!list)
        return out;
    for (const JSONValue& element : *list) {
        const std::optional<JSONValue> e = element;
        const QString type = textAt(e, QStringLiteral("type"));
        const auto destination = stringAt(e, QStringLiteral("destination"));
        const QString suffix = destination ? QStringLiteral(" · ") + placeText(*destination) : QString();
        QStringList lines;
        if (type == QLatin1String("addRules") || type == QLatin1String("replaceRules")) {
            const auto rules = valueAt(e, QStringLiteral("rules"));
            const auto ruleList = rules ? rules->arrayValue() : std::nullopt;
            for (const JSONValue& rule : ruleList.value_or(JSONValue::Array())) {
                if (rule.kind() != JSONValue::Kind::Object) {
                    lines << QStringLiteral("?");
                    continue;
                }
                const std::optional<JSONValue> r = rule;
                QString line = stringAt(r, QStringLiteral("toolName")).value_or(QStringLiteral("?"));
                const QString content = textAt(r, QStringLiteral("ruleContent"));
                if (!content.isEmpty())
                    line += QLatin1Char('(') + content + QLatin1Char(')');
                lines << line;
            }
            if (lines.isEmpty())
                lines << QStringLiteral("Regel");
        } else if (type == QLatin1String("setMode")) {
            lines << modeText(textAt(e, QStringLiteral("mode")));
        } else if (type == QLatin1String("addDirectories")) {
            const auto dirs = valueAt(e, QStringLiteral("directories"));
            const auto dirList = dirs ? dirs->arrayValue() : std::nullopt;
            for (const JSONValue& dir : dirList.value_or(JSONValue::Array()))
                if (auto d = dir.stringValue())
                    lines << QStringLiteral("Zugriff auf ") + *d;
        } else {
            lines << (type.isEmpty() ? QStringLiteral("unbekannte Regel") : type);
        }
        for (const QString& line : lines)
            out << PlainText::visible(line + suffix);
    }
    return out;
}
