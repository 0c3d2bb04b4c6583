#include "kit/meeting_links.h"

#include <QTest>

using MeetingLinks::Service;

class TestMeetingLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void find_data();
    void find();
    void earlierTextWins();
    void serviceNames();
};

void TestMeetingLinks::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("url");
    QTest::newRow("zoom j") << "Einwahl: https://zoom.us/j/123?pwd=ab" << "Zoom" << "https://zoom.us/j/123?pwd=ab";
    QTest::newRow("zoom my, subdomain") << "https://firma.eu.zoom.us/my/anna" << "Zoom" << "https://firma.eu.zoom.us/my/anna";
    QTest::newRow("zoom w") << "https://zoom.us/w/99" << "Zoom" << "https://zoom.us/w/99";
    QTest::newRow("zoom other path") << "https://zoom.us/s/123" << "" << "";
    QTest::newRow("zoom look-alike") << "https://evilzoom.us/j/1" << "" << "";
    QTest::newRow("zoom look-alike dash") << "https://my-zoom.us/j/1" << "" << "";
    QTest::newRow("zoom as subdomain elsewhere") << "https://zoom.us.evil.com/j/1" << "" << "";
    QTest::newRow("zoom http") << "http://zoom.us/j/1" << "" << "";
    QTest::newRow("meet") << "https://meet.google.com/abc-defg-hij?authuser=0." << "Google Meet"
                          << "https://meet.google.com/abc-defg-hij?authuser=0.";
    QTest::newRow("meet wrong code") << "https://meet.google.com/abcd-efg-hij" << "" << "";
    QTest::newRow("meet subdomain") << "https://x.meet.google.com/abc-defg-hij" << "" << "";
    QTest::newRow("teams business") << "<https://teams.microsoft.com/l/meetup-join/19%3a>" << "Teams"
                                    << "https://teams.microsoft.com/l/meetup-join/19%3A";
    QTest::newRow("teams consumer, quoted") << R"(<a href="https://teams.live.com/meet/9">)" << "Teams"
                                            << "https://teams.live.com/meet/9";
    QTest::newRow("teams look-alike") << "https://teams.microsoft.com.evil.io/x" << "" << "";
    QTest::newRow("webex subdomain") << "(https://acme.webex.com/meet/bob)" << "Webex" << "https://acme.webex.com/meet/bob)";
    QTest::newRow("webex look-alike") << "https://notwebex.com/meet/bob" << "" << "";
    QTest::newRow("facetime") << "https://facetime.apple.com/join#v=1&p=AbC" << "FaceTime"
                              << "https://facetime.apple.com/join#v=1&p=AbC";
    QTest::newRow("upper case kept") << "HTTPS://ZOOM.US/J/77" << "Zoom" << "https://zoom.us/J/77";
    QTest::newRow("table order beats position") << "https://acme.webex.com/m/1 https://zoom.us/j/2" << "Zoom"
                                                << "https://zoom.us/j/2";
    QTest::newRow("beyond 64 KiB") << QString(MeetingLinks::maxTextLength, QLatin1Char(' ')) + "https://zoom.us/j/1"
                                   << "" << "";
}

void TestMeetingLinks::find()
{
    QFETCH(QString, text);
    QFETCH(QString, service);
    QFETCH(QString, url);
    const auto link = MeetingLinks::find({text});
    QCOMPARE(link ? MeetingLinks::rawValue(link->service) : QString(), service);
    QCOMPARE(link ? link->url.toString() : QString(), url);
}

void TestMeetingLinks::earlierTextWins()
{
    const auto link = MeetingLinks::find(
        {std::nullopt, QString(), QStringLiteral("https://acme.webex.com/m/1"), QStringLiteral("https://zoom.us/j/2")});
    QVERIFY(link);
    QCOMPARE(link->service, Service::webex);
    QVERIFY(!MeetingLinks::find({}));
    QVERIFY(!MeetingLinks::find({std::nullopt, QString()}));
}

void TestMeetingLinks::serviceNames()
{
    for (Service s : {Service::zoom, Service::meet, Service::teams, Service::webex, Service::facetime})
        QCOMPARE(MeetingLinks::service(MeetingLinks::rawValue(s)), s);
    QVERIFY(!MeetingLinks::service(QStringLiteral("zoom")));
}

QTEST_GUILESS_MAIN(TestMeetingLinks)
#include "tst_meeting_links.moc"
