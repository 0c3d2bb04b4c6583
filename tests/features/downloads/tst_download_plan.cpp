#include "features/downloads/rules/download_plan.h"

#include <QTest>
#include <QTimeZone>

using namespace DownloadPlan;

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<YtLine>)

class DownloadPlanTest : public QObject {
    Q_OBJECT
private slots:
    void linkFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty = no link
        QTest::newRow("trimmed") << "  https://example.com/a.jpg \n" << "https://example.com/a.jpg";
        QTest::newRow("inner blank") << "https://exa mple.com/a.jpg" << "";
        QTest::newRow("www any case") << "WWW.Example.com/x" << "https://www.example.com/x";
        QTest::newRow("bare host") << "example.com/video" << "";
        QTest::newRow("other scheme") << "ftp://example.com/a.mp4" << "";
        QTest::newRow("file scheme") << "file:///etc/passwd" << "";
        QTest::newRow("single label") << "https://localhost/a.mp4" << "";
        QTest::newRow("empty") << "" << "";
    }
    void linkFromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto url = link(text);
        QCOMPARE(url ? url->toString() : QString(), expected);
    }

    void classifyLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("format");
        using K = LinkKind::Kind;
        QTest::newRow("protected subdomain") << "https://open.spotify.com/track/1" << int(K::protectedService) << 0;
        QTest::newRow("protected whatever path") << "https://www.netflix.com/a.mp4" << int(K::protectedService) << 0;
        QTest::newRow("apple main site not protected") << "https://apple.com/" << int(K::other) << 0;
        QTest::newRow("short link") << "https://youtu.be/abc" << int(K::platform) << 0;
        QTest::newRow("platform with media path") << "https://vimeo.com/x.mp4" << int(K::platform) << 0;
        QTest::newRow("letters without dot") << "https://notyoutube.com/x" << int(K::other) << 0;
        QTest::newRow("FLAC in capitals") << "https://example.org/song.FLAC" << int(K::direct)
                                          << int(DownloadFormat::audio);
        QTest::newRow("MP4 with query") << "https://example.org/v.MP4?sig=1#t" << int(K::direct)
                                        << int(DownloadFormat::video);
        QTest::newRow("html page") << "https://example.org/index.html" << int(K::other) << 0;
        QTest::newRow("no path") << "https://example.org" << int(K::other) << 0;
    }
    void classifyLinks()
    {
        QFETCH(QString, url);
        QFETCH(int, kind);
        QFETCH(int, format);
        const LinkKind k = classify(QUrl(url));
        QCOMPARE(int(k.kind), kind);
        if (k.kind == LinkKind::Kind::direct)
            QCOMPARE(int(k.format), format);
    }

    void mimeFormats()
    {
        QCOMPARE(DownloadPlan::format(QStringLiteral("IMAGE/PNG")), DownloadFormat::image);
        QCOMPARE(DownloadPlan::format(QStringLiteral("application/vnd.apple.mpegurl")), DownloadFormat::video);
        QCOMPARE(DownloadPlan::format(QStringLiteral("audio/mp4; codecs=mp4a.40.2")), DownloadFormat::audio);
        QCOMPARE(DownloadPlan::format(QStringLiteral("application/octet-stream")), std::nullopt);
        QCOMPARE(DownloadPlan::format(std::nullopt), std::nullopt);
    }

    // The row's symbol stands for the file that came, then for the link's
    // file, and only then for the format chosen (video by default).
    void shownFormats_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("shown");
        const int video = int(DownloadFormat::video), image = int(DownloadFormat::image), audio = int(DownloadFormat::audio);
        QTest::newRow("a picture came") << video << "https://example.org/get?id=7" << "/home/u/Downloads/bild.png" << image;
        QTest::newRow("the file before the link") << video << "https://example.org/a.mp4" << "/tmp/lied.MP3" << audio;
        QTest::newRow("a picture's link") << video << "https://example.org/fotos/Berg.JPG" << "" << image;
        QTest::newRow("a name that tells nothing") << audio << "https://example.org/x" << "/tmp/daten.bin" << audio;
        QTest::newRow("no name at all") << video << "https://example.org/" << "" << video;
    }
    void shownFormats()
    {
        QFETCH(int, chosen);
        QFETCH(QString, link);
        QFETCH(QString, file);
        QFETCH(int, shown);
        QCOMPARE(int(DownloadPlan::shownFormat(DownloadFormat(chosen), QUrl(link), file)), shown);
    }

    void fileNames_data()
    {
        QTest::addColumn<std::optional<QString>>("suggested");
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("mime");
        QTest::addColumn<QString>("expected");
        const std::optional<QString> none;
        QTest::newRow("Unknown takes url") << std::optional<QString>("Unknown") << "https://x.org/d/clip.mp4" << none
                                           << "clip.mp4";
        QTest::newRow("slashes colons") << std::optional<QString>("a/b:c.png") << "" << none << "a-b-c.png";
        QTest::newRow("leading dots") << std::optional<QString>("...hidden.mp3") << "" << none << "hidden.mp3";
        QTest::newRow("dash") << std::optional<QString>("-") << "" << none << "Download";
        QTest::newRow("control chars") << std::optional<QString>(QString::fromUtf8("a\x01" "b\xE2\x80\x8E" "c\n.jpg"))
                                       << "" << none << "abc.jpg";
        QTest::newRow("script page with mp4 mime") << std::optional<QString>("watch.php") << ""
                                                   << std::optional<QString>("video/mp4") << "watch.mp4";
        QTest::newRow("JPG keeps case") << std::optional<QString>("Foto.JPG") << ""
                                        << std::optional<QString>("image/png") << "Foto.JPG";
        QTest::newRow("no name at all") << none << "" << none << "Download";
        QTest::newRow("only extension") << std::optional<QString>(".png") << "" << none << "png";
        QTest::newRow("200 chars cut to 120") << std::optional<QString>(QString(200, 'a') + ".mp4") << "" << none
                                              << QString(120, 'a') + ".mp4";
    }
    void fileNames()
    {
        QFETCH(std::optional<QString>, suggested);
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, mime);
        QFETCH(QString, expected);
        QCOMPARE(fileName(suggested, url.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(url)), mime), expected);
    }

    // 120 emoji or CJK characters are far more than a file system's 255 bytes.
    void wideNamesFitOneComponent()
    {
        const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA8\xF0\x9F\x87\xAD"); // one grapheme, 8 bytes
        const QString name = fileName(QString(flag).repeated(130) + QStringLiteral(".mp4"), std::nullopt, std::nullopt);
        QVERIFY(name.endsWith(QLatin1String(".mp4")));
        const QString base = name.chopped(4);
        QVERIFY(base.toUtf8().size() <= 200);
        QCOMPARE(base.size() % flag.size(), 0); // never half a flag
        QVERIFY(!base.isEmpty());
        const QString cjk = fileName(QString::fromUtf8("\xE6\xBC\xA2").repeated(150), std::nullopt, std::nullopt);
        QCOMPARE(cjk.size(), 66);
        const QString longExtension = fileName(QStringLiteral("a.") + QString(300, 'x'), std::nullopt, std::nullopt);
        QVERIFY(longExtension.toUtf8().size() <= 255);
    }

    void dispositionNames_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("quoted") << QByteArray("attachment; filename=\"Mein Film.mp4\"")
                                << std::optional<QString>("Mein Film.mp4");
        QTest::newRow("star wins") << QByteArray("attachment; filename=\"a.mp4\"; filename*=UTF-8''%C3%9Cber%20uns.mp4")
                                   << std::optional<QString>(QString::fromUtf8("Über uns.mp4"));
        QTest::newRow("semicolon in quotes") << QByteArray("inline; filename=\"a;b.png\"")
                                             << std::optional<QString>("a;b.png");
        QTest::newRow("escaped quote") << QByteArray("attachment; filename=\"a\\\"b.png\"")
                                       << std::optional<QString>("a\"b.png");
        QTest::newRow("token") << QByteArray("attachment; FILENAME=x.jpg") << std::optional<QString>("x.jpg");
        QTest::newRow("none") << QByteArray("attachment") << std::optional<QString>();
    }
    void dispositionNames()
    {
        QFETCH(QByteArray, header);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(dispositionName(header), expected);
    }

    void toolFolders()
    {
        QCOMPARE(toolCandidates(QStringLiteral("yt-dlp"), QStringLiteral("/home/u"),
                                QStringLiteral("/opt/x:relative:/usr/bin")),
                 (QStringList{"/home/u/.local/bin/yt-dlp", "/opt/x/yt-dlp", "/usr/bin/yt-dlp",
                              "/usr/local/bin/yt-dlp"}));
    }

    void videoArguments()
    {
        const QStringList args = ytDlpArguments(QUrl("https://vimeo.com/1"), DownloadFormat::video, AudioFormat::m4a,
                                                "/run", QStringLiteral("/usr/bin/ffmpeg"), std::nullopt,
                                                VideoQuality::hd720);
        const QStringList expected{"--ignore-config", "--no-playlist", "--newline", "--no-mtime",
                                   "--ffmpeg-location", "/usr/bin/ffmpeg", "-f",
                                   "bv*[vcodec^=avc1]+ba[ext=m4a]/bv*[vcodec^=avc1]+ba/b[vcodec^=avc1]/bv*+ba/b",
                                   "--merge-output-format", "mp4", "-S", "res:720", "-o", "/run/%(title).120B.%(ext)s",
                                   "--progress", "--progress-template",
                                   "download:qx|%(progress.downloaded_bytes)s|%(progress.total_bytes)s|"
                                   "%(progress.total_bytes_estimate)s",
                                   "--print", "before_dl:qxtitle|%(title)j", "--print", "after_move:qxfile|%(filepath)j",
                                   "--", "https://vimeo.com/1"};
        QCOMPARE(args, expected);
    }

    void imageAndAudioArguments()
    {
        const QStringList image = ytDlpArguments(QUrl("https://instagram.com/p/x"), DownloadFormat::image,
                                                 AudioFormat::m4a, "/run", std::nullopt, QStringLiteral("/c/cookies.txt"),
                                                 VideoQuality::standard);
        QVERIFY(!image.contains("-o") && !image.contains("--progress") && !image.contains("-f"));
        QCOMPARE(image.mid(image.size() - 4),
                 (QStringList{"--cookies", "/c/cookies.txt", "--", "https://instagram.com/p/x"}));
        const QStringList audio = ytDlpArguments(QUrl("https://soundcloud.com/a"), DownloadFormat::audio,
                                                 AudioFormat::mp3, "/run", std::nullopt, std::nullopt,
                                                 VideoQuality::uhd);
        QCOMPARE(audio.mid(4, 2), (QStringList{"-f", "ba[ext=m4a]/ba"}));
        QVERIFY(!audio.contains("-S"));
        // A link that looks like an option still comes after "--".
        const QStringList dash = ytDlpArguments(QUrl("https://x.com/--exec"), DownloadFormat::video, AudioFormat::m4a,
                                                "/run", std::nullopt, std::nullopt, VideoQuality::standard);
        QCOMPARE(dash.at(dash.size() - 2), QStringLiteral("--"));
    }

    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<std::optional<YtLine>>("expected");
        const std::optional<YtLine> none;
        QTest::newRow("estimate") << "qx|1024|NA|2048.5" << std::optional(YtLine::progress(1024, 2048));
        QTest::newRow("total") << "qx|5|10|NA" << std::optional(YtLine::progress(5, 10));
        QTest::newRow("no total") << "qx|1024|NA|NA" << std::optional(YtLine::progress(1024, std::nullopt));
        QTest::newRow("inf estimate") << "qx|1|NA|inf" << std::optional(YtLine::progress(1, std::nullopt));
        QTest::newRow("huge estimate") << "qx|1|NA|1e30" << std::optional(YtLine::progress(1, std::nullopt));
        QTest::newRow("NA done") << "qx|NA|10|10" << none;
        QTest::newRow("three fields") << "qx|1|2" << none;
        QTest::newRow("title NA") << "qxtitle|\"NA\"" << none;
        QTest::newRow("title null") << "qxtitle|null" << none;
        QTest::newRow("title with bar") << "qxtitle|\"a|b|c|d\"" << std::optional(YtLine::title("a|b|c|d"));
        QTest::newRow("escaped line feed") << "qxtitle|\"one\\nqxfile|/etc/passwd\""
                                           << std::optional(YtLine::title("one\nqxfile|/etc/passwd"));
        QTest::newRow("unicode escape") << "qxtitle|\"\\u00dcber\"" << std::optional(YtLine::title(QString::fromUtf8("Über")));
        QTest::newRow("raw text is no line") << "qxtitle|plain" << none;
        QTest::newRow("trailing garbage") << "qxtitle|\"a\"],[\"b\"" << none;
        QTest::newRow("file") << "qxfile|\"/d/a b.mp4\"" << std::optional(YtLine::file("/d/a b.mp4"));
        QTest::newRow("file NA") << "qxfile|\"NA\"" << std::optional(YtLine::file("NA"));
        QTest::newRow("thumb empty") << "qxthumb|\"\"" << std::optional(YtLine::thumbnail(""));
        QTest::newRow("log line") << "[download] Destination: x.mp4" << none;
    }
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(std::optional<YtLine>, expected);
        QCOMPARE(parse(line), expected);
    }

    void quickTimeRule_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<std::optional<QString>>("codec");
        QTest::addColumn<bool>("convert");
        QTest::newRow("MKV avc1") << "MKV" << std::optional<QString>("avc1") << true;
        QTest::newRow("mp4 hev1") << "mp4" << std::optional<QString>("hev1") << true;
        QTest::newRow("mp4 HVC1") << "mp4" << std::optional<QString>("HVC1") << false;
        QTest::newRow("mov none") << "mov" << std::optional<QString>() << false;
        QTest::newRow("m4a") << "m4a" << std::optional<QString>("opus") << false;
    }
    void quickTimeRule()
    {
        QFETCH(QString, extension);
        QFETCH(std::optional<QString>, codec);
        QFETCH(bool, convert);
        QCOMPARE(needsQuickTimeConversion(extension, codec), convert);
    }

    void quickTimeArgs()
    {
        const QStringList a = quickTimeArguments("/in.webm", "/out.mp4", false);
        QCOMPARE(a.first(), QStringLiteral("-nostdin"));
        QCOMPARE(a.mid(a.indexOf("-c:a"), 4), (QStringList{"-c:a", "aac", "-b:a", "192k"}));
        QCOMPARE(a.last(), QStringLiteral("/out.mp4"));
        QVERIFY(quickTimeArguments("/in", "/out", true).join(' ').contains("-c:a copy"));
    }

    void reasons_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("drm") << "ERROR: This video is DRM protected" << "Kopiergeschützt (DRM), lässt sich nicht laden";
        QTest::newRow("private before sign in") << "ERROR: private video, sign in"
                                                << "Privater Inhalt, nicht öffentlich";
        QTest::newRow("age word") << "ERROR: Sign in to confirm your age"
                                  << "Nur mit Anmeldung sichtbar (Altersgrenze oder eingeschränktes Publikum)";
        QTest::newRow("page not age") << "ERROR: Unable to parse page" << "Unable to parse page";
        QTest::newRow("unsupported") << "ERROR: Unsupported URL: https://x" << "Diesen Link kennt yt-dlp nicht";
        QTest::newRow("404") << "ERROR: HTTP Error 404: Not Found" << "Nicht gefunden (404)";
        QTest::newRow("own line") << "WARNING: a\nERROR: first\nERROR:   Something odd\t\n" << "Something odd";
        QTest::newRow("long line") << "ERROR:" + QString(120, 'x') << QString(89, 'x') + "…";
        QTest::newRow("empty") << "" << "yt-dlp ist gescheitert. Vielleicht hilft «pipx upgrade yt-dlp»";
    }
    void upgradeByWhereItLives_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("command");
        const QString pipx = QStringLiteral("pipx upgrade yt-dlp");
        const QString apt = QStringLiteral("sudo apt install --only-upgrade yt-dlp");
        QTest::newRow("pipx link") << "/home/anna/.local/bin/yt-dlp" << "/home/anna/.local/pipx/venvs/yt-dlp/bin/yt-dlp" << pipx;
        QTest::newRow("pipx, newer layout") << "/home/anna/.local/bin/yt-dlp"
                                            << "/home/anna/.local/share/pipx/venvs/yt-dlp/bin/yt-dlp" << pipx;
        QTest::newRow("apt") << "/usr/bin/yt-dlp" << "/usr/bin/yt-dlp" << apt;
        QTest::newRow("apt, merged /bin") << "/bin/yt-dlp" << "/usr/bin/yt-dlp" << apt;
        QTest::newRow("snap") << "/snap/bin/yt-dlp" << "/usr/bin/snap" << "sudo snap refresh yt-dlp";
        QTest::newRow("pip for the user") << "/home/anna/.local/bin/yt-dlp" << "/home/anna/.local/bin/yt-dlp"
                                          << "python3 -m pip install --user -U yt-dlp";
        QTest::newRow("own release copy") << "/usr/local/bin/yt-dlp" << "/usr/local/bin/yt-dlp" << "yt-dlp -U";
        QTest::newRow("in the home folder") << "/home/anna/bin/yt-dlp" << "/home/anna/bin/yt-dlp" << "yt-dlp -U";
    }
    void upgradeByWhereItLives()
    {
        QFETCH(QString, path);
        QFETCH(QString, target);
        QFETCH(QString, command);
        QCOMPARE(DownloadPlan::ytDlpUpgradeCommand(path, target, QStringLiteral("/home/anna")), command);
        // A failure without a reason advises the same command.
        QCOMPARE(reason(QString(), command), QStringLiteral("yt-dlp ist gescheitert. Vielleicht hilft «") + command + "»");
    }
    void reasons()
    {
        QFETCH(QString, error);
        QFETCH(QString, expected);
        QCOMPARE(reason(error), expected);
    }

    void pageImages_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative twitter") << "<meta name='twitter:image' content='/img/a.jpg'>"
                                          << "https://site.org/img/a.jpg";
        QTest::newRow("entity in query") << "<meta property=\"og:image\" content=\"https://c.org/a.jpg?a=1&amp;b=2\">"
                                         << "https://c.org/a.jpg?a=1&b=2";
        QTest::newRow("bad scheme skipped")
            << "<meta content=\"javascript:alert(1)\" property=\"og:image\"><meta property=\"twitter:image\" "
               "content=\"https://c.org/t.png\">"
            << "https://c.org/t.png";
        QTest::newRow("first tag wins") << "<META property=og:image content=x><meta property='og:image' "
                                           "content='https://a.org/1.png'><meta property='og:image' "
                                           "content='https://a.org/2.png'>"
                                        << "https://a.org/1.png";
        QTest::newRow("secure first") << "<meta property='og:image' content='http://a.org/p.png'><meta "
                                         "property='og:image:secure_url' content='https://a.org/s.png'>"
                                      << "https://a.org/s.png";
        QTest::newRow("none") << "<html><body>Hallo</body></html>" << "";
    }
    void pageImages()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        const auto url = pageImage(html, QUrl("https://site.org/post/1"));
        QCOMPARE(url ? url->toString() : QString(), expected);
    }

    void pageImageInBigPage()
    {
        const QString html = "<head><meta property='og:image' content='https://a.org/p.png'></head>"
                             + QString(3 * 1024 * 1024, 'x');
        QCOMPARE(pageImage(html, QUrl("https://a.org/")), std::optional<QUrl>(QUrl("https://a.org/p.png")));
    }

    void entities_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown name") << "a&lt;b" << "a&lt;b";
        QTest::newRow("hex emoji") << "&#x1F600;" << QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("dec emoji") << "&#128512;" << QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("AMP") << "&AMP;" << "&";
        QTest::newRow("surrogate") << "&#xD800;" << "&#xD800;";
        QTest::newRow("too far") << "&abcdefghij;" << "&abcdefghij;";
        QTest::newRow("empty number") << "&#;" << "&#;";
    }
    void entities()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(decodeEntities(text), expected);
    }

    void cookieFile()
    {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000750, Qt::UTC);
        const QList<Cookie> cookies{{".instagram.com", "", true, at, "sessionid", "s3cret"},
                                    {"instagram.com", "/x", false, std::nullopt, "csrftoken", "a\tb"},
                                    {"instagram.com", "/x", false, std::nullopt, "mid", "m"}};
        QCOMPARE(netscapeCookies(cookies), QStringLiteral("# Netscape HTTP Cookie File\n"
                                                          ".instagram.com\tTRUE\t/\tTRUE\t1700000000\tsessionid\ts3cret\n"
                                                          "instagram.com\tFALSE\t/x\tFALSE\t0\tmid\tm\n"));
        QCOMPARE(netscapeCookies({}), QStringLiteral("# Netscape HTTP Cookie File\n"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY(!hasSession({{"i.com", "/", true, now.addSecs(-1), "sessionid", "v"}}, now));
        QVERIFY(!hasSession({{"i.com", "/", true, std::nullopt, "sessionid", ""}}, now));
        QVERIFY(hasSession({{"i.com", "/", true, std::nullopt, "sessionid", "v"}}, now));
        for (const char* own : {".instagram.com", "instagram.com", "www.Instagram.com"})
            QVERIFY2(isInstagramCookieDomain(QString::fromLatin1(own)), own);
        for (const char* other : {".evilinstagram.com", "instagram.com.example.org", ""})
            QVERIFY2(!isInstagramCookieDomain(QString::fromLatin1(other)), other);
    }

    void instagramRules()
    {
        QVERIFY(isInstagramStoryLike(QUrl("https://www.instagram.com/reel/abc/")));
        QVERIFY(!isInstagramStoryLike(QUrl("https://www.instagram.com/p/abc/")));
        QVERIFY(!isInstagramStoryLike(QUrl("https://example.com/stories/abc/")));
        QVERIFY(!mayUsePageImage(DownloadFormat::image, "ERROR: This post is private"));
        QVERIFY(mayUsePageImage(DownloadFormat::video, "ERROR: THERE IS NO VIDEO IN THIS POST"));
        QVERIFY(!mayUsePageImage(DownloadFormat::video, "ERROR: Unable to download"));
        QVERIFY(mayUsePageImage(DownloadFormat::image, "ERROR: Unable to download"));
    }

    void videoQualityReadsAndLimits()
    {
        QCOMPARE(RawEnum::fromRawValue<VideoQuality>(QStringLiteral("hd720")), VideoQuality::hd720);
        for (const char* other : {"HD720", "1080", ""})
            QVERIFY(!RawEnum::fromRawValue<VideoQuality>(QString::fromLatin1(other)));
        QCOMPARE(maxHeight(VideoQuality::standard), std::nullopt);
        QCOMPARE(maxHeight(VideoQuality::uhd), 2160);
        QCOMPARE(maxHeight(VideoQuality::hd720), 720);
        QCOMPARE(maxHeight(VideoQuality::small), 480);
    }
};

QTEST_APPLESS_MAIN(DownloadPlanTest)
#include "tst_download_plan.moc"
