#include "platform/clipboard_watch.h"

#include "kit/clipboard_formats.h"

ClipboardOffer ClipboardWatch::readOffer(const QStringList& formats, const Fetch& fetch)
{
    using namespace ClipboardFormats;
    ClipboardOffer offer;
    offer.kind = ClipboardOffer::Kind::other;
    offer.formats = formats;
    if (markedByFormat(formats)) {
        offer.kind = ClipboardOffer::Kind::marked;
        return offer;
    }
    if (formats.contains(QLatin1String(passwordHint))) {
        const auto hint = fetch(QString::fromLatin1(passwordHint), 1024, true);
        if (hint && hintConceals(*hint)) {
            offer.kind = ClipboardOffer::Kind::marked;
            return offer;
        }
    }
    if (const auto format = fileFormat(formats)) {
        if (const auto bytes = fetch(*format, maxTextBytes, false)) {
            const auto paths = *format == QLatin1String(uriList) ? pathsFromUriList(*bytes) : pathsFromGnomeFiles(*bytes);
            if (paths) {
                offer.kind = ClipboardOffer::Kind::files;
                offer.paths = *paths;
                return offer;
            }
        }
    }
    if (const auto format = textFormat(formats)) {
        if (const auto bytes = fetch(*format, maxTextBytes, true)) {
            offer.kind = ClipboardOffer::Kind::text;
            offer.text = decodeText(*format, *bytes);
            return offer;
        }
    }
    if (const auto format = imageFormat(formats)) {
        if (const auto bytes = fetch(*format, maxImageBytes, false)) {
            offer.kind = ClipboardOffer::Kind::image;
            offer.image = *bytes;
            offer.imageFormat = *format;
            return offer;
        }
    }
    return offer;
}

