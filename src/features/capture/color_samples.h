#pragma once

#include "kit/export.h"

#include "kit/color_hex.h"
#include "kit/toast.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class Defaults;

/// The colour picker's memory: the last five colours picked on screen
/// ("colors.recent", newest first), and the copy of a colour in the chosen
/// format. Main thread only; the program uses shared(), tests give their
/// own store, sampler and clipboard.
class ColorSamples final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList recent READ recent NOTIFY recentChanged)
public:
    static constexpr int kept = 5;
    /// Shows a screen colour sampler and reports "#RRGGBB", or none when
    /// the user cancelled (Esc) or no colour could be read.
    using Sampler = std::function<void(std::function<void(std::optional<QString>)> done)>;
    struct Environment {
        Sampler sampler;
        std::function<ColorHex::CopyFormat()> format;
        /// Puts the text on the clipboard; `done` hears whether it is there.
        std::function<void(const QString&, std::function<void(bool copied)> done)> copyText;
        std::function<void(const Toast&, double)> toast;
        /// Closes the island when it is open; true when it was (the sampler
        /// then waits for the closing animation).
        std::function<bool()> closeIsland;
        int islandDelayMs = 350;
    };

    static ColorSamples& shared();
    ColorSamples(Defaults& store, Environment environment, QObject* parent = nullptr);

    const QStringList& recent() const { return m_recent; }
    bool picking() const { return m_picking; }
    /// Closes the island and shows the sampler; a picked colour is added.
    void pick();
    /// Records the colour at the front (once) and copies it.
    void add(const QString& hex);
    /// Copies the colour in the current format and says so.
    void copy(const QString& hex);
    ColorHex::CopyFormat format() const { return m_env.format(); }

Q_SIGNALS:
    void recentChanged();

private:
    Defaults& m_store;
    Environment m_env;
    QStringList m_recent;
    bool m_picking = false;
};

QUELLIX_EXPORT_END
