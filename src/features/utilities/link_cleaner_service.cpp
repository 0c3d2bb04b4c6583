#include "features/utilities/link_cleaner_service.h"

#include "core/prefs.h"
#include "features/clipboard/clipboard_history.h"
#include "features/utilities/rules/clean_link.h"
#include "platform/clipboard_watch.h"

#include <QMimeData>
#include <QUrl>

LinkCleanerService& LinkCleanerService::shared()
{
    static auto* service = new LinkCleanerService(Prefs::shared(), ClipboardHistory::shared());
    return *service;
}

LinkCleanerService::LinkCleanerService(Prefs& prefs, ClipboardHistory& history, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_history(history)
{
}

void LinkCleanerService::update()
{
    const bool run = m_prefs.modules().contains(Module::links) && m_prefs.autoCleanLinks();
    if (run == m_watching)
        return;
    if (!run) {
        stopTimer();
        return;
    }
    m_watching = true;
    m_connection = connect(&m_history, &ClipboardHistory::offered, this, &LinkCleanerService::take);
    m_history.holdWatch(true);
}

void LinkCleanerService::stopTimer()
{
    if (!m_watching)
        return;
    m_watching = false;
    disconnect(m_connection);
    m_history.holdWatch(false);
}

void LinkCleanerService::take(const ClipboardOffer& offer)
{
    // Marked offers arrive without their text.
    if (offer.kind != ClipboardOffer::Kind::text)
        return;
    const auto cleaned = CleanLink::clean(offer.text);
    if (!cleaned || *cleaned == offer.text)
        return;
    auto* data = new QMimeData;
    data->setText(*cleaned);
    data->setUrls({QUrl(*cleaned)});
    // The watch never reports the program's own write: no second round.
    m_history.watch().write(data, ClipboardAccess::sayIfRefused());
}
