#pragma once

#include <QObject>

/// Text and code recognition of a screen area.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class TextRecognition final : public QObject {
    Q_OBJECT
public:
    static TextRecognition& shared()
    {
        static auto* instance = new TextRecognition;
        return *instance;
    }

    void captureArea() {}

private:
    TextRecognition() = default;
};
