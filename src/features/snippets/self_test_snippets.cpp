#include "core/self_test.h"

#include "core/paths.h"
#include "features/snippets/snippet_service.h"
#include "platform/fake/key_watch_fake.h"

#include <memory>

namespace SelfTest {

namespace {

/// A service of its own on the run's data folder; it watches no keys and types nothing.
std::unique_ptr<SnippetService> makeService()
{
    return std::make_unique<SnippetService>(SnippetService::Parts{std::make_unique<FakeKeyWatch>(false), [](const QString&, int) { return false; },
                                                                  [] { return QDateTime::currentDateTime(); },
                                                                  Paths::dataFile(QStringLiteral("snippets.json"))});
}

} // namespace

void snippets()
{
    const auto a = makeService();
    check(QStringLiteral("Textbaustein: Kürzel ohne «;» wird abgelehnt"), a->add(QStringLiteral("adr"), QStringLiteral("x")).has_value());
    const bool added = !a->add(QStringLiteral(";adr"), QStringLiteral("Musterstrasse 1, 8000 Zürich")).has_value();
    check(QStringLiteral("Textbaustein: anlegen"), added && a->snippets().size() == 1);
    check(QStringLiteral("Textbaustein: Kollision mit ;adr wird erkannt"), a->add(QStringLiteral(";a"), QStringLiteral("y")).has_value());
    {
        const auto b = makeService();
        b->start();
        check(QStringLiteral("Textbaustein: bleibt nach Neustart gespeichert"),
              !b->snippets().isEmpty() && b->snippets().constFirst().trigger == QLatin1String(";adr"));
        b->stop();
    }
    if (!a->snippets().isEmpty())
        a->remove(a->snippets().constFirst().id);
    check(QStringLiteral("Textbaustein: entfernen"), a->snippets().isEmpty());
}

} // namespace SelfTest
