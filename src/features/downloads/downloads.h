#pragma once

#include <QObject>
#include <QString>

/// Media downloads into the one save folder.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class Downloads final : public QObject {
    Q_OBJECT
public:
    static Downloads& shared()
    {
        static auto* instance = new Downloads;
        return *instance;
    }

    /// False until the work itself is built: the menu leaves out entries
    /// that would do nothing until then.
    static constexpr bool built = false;
    enum class Format { video, audio, image };
    void cancelAll() {}
    /// Starts a download of the copied link in the format.
    void startFromClipboard(Format format) { Q_UNUSED(format) }
    /// The save folder: the setting when it names a folder, else ~/Downloads.
    static QString folder();

private:
    Downloads() = default;
};
