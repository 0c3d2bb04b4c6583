#include "features/island/island_settings.h"

#include "core/prefs.h"
#include "features/island/island_navigation_settings.h"
#include "features/island/tiles/mirror_camera.h"
#include "features/island/tiles/shortcut_buttons_settings.h"
#include "features/island/tiles/shortcut_runner.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kRawRole = Qt::UserRole;
constexpr int kPageRole = Qt::UserRole + 1;

/// A tile row: its switch, symbol and title, and the name of its island page
/// at the right edge in the secondary colour.
class TileRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.92);
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->drawText(option.rect.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter,
                          index.data(kPageRole).toString());
        painter->restore();
    }
};

/// Which camera the mirror shows: the first one found, or one picked.
QGroupBox* cameraSection(Prefs& prefs, const MirrorCamera& camera)
{
    auto* box = new QGroupBox(QStringLiteral("Spiegel"));
    box->setObjectName(QStringLiteral("camera"));
    auto* rows = new QVBoxLayout(box);
    auto* choice = new QComboBox;
    choice->setObjectName(QStringLiteral("cameraDevice"));
    choice->setAccessibleName(QStringLiteral("Kamera"));
    choice->addItem(QStringLiteral("Erste gefundene Kamera"), QString());
    for (const CameraSource::Device& d : camera.devices())
        choice->addItem(QStringLiteral("%1 (%2)").arg(d.name, d.path), d.path);
    const QString chosen = prefs.cameraDevice();
    if (!chosen.isEmpty() && choice->findData(chosen) < 0)
        choice->addItem(QStringLiteral("%1 (nicht angeschlossen)").arg(chosen), chosen);
    choice->setCurrentIndex(std::max(0, choice->findData(chosen)));
    QObject::connect(choice, &QComboBox::currentIndexChanged, box, [&prefs, choice](int index) {
        prefs.setCameraDevice(choice->itemData(index).toString());
    });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Kamera:")));
    row->addWidget(choice, 1);
    rows->addLayout(row);
    rows->addWidget(FormText::caption(QStringLiteral(
        "Das Bild geht nur auf den Bildschirm, nichts wird aufgezeichnet. Die Kamera läuft, solange der Spiegel an "
        "und die Insel oder das Fenster Kamera-Spiegel offen ist.")));
    return box;
}

} // namespace

IslandSettings::IslandSettings(Prefs& prefs, Sections sections, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* outer = new QVBoxLayout(this);
    m_navigation = new IslandNavigationSettings(prefs);
    // The embedded pane's sections line up with this pane's.
    m_navigation->layout()->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_navigation);
    outer->addWidget(buildBehaviourBox());
    m_calendars = sections.calendars;
    outer->addWidget(m_calendars);
    outer->addWidget(buildTilesBox());
    outer->addWidget(FormText::caption(QStringLiteral(
        "Jede Kachel steht auf der Seite, die rechts genannt ist: Start, Computer, KI oder Werkzeuge. Eine Seite ohne "
        "eingeschaltete Kachel verschwindet. Ziehen zum Sortieren. In der Insel: Rechtsklick auf eine Kachel für "
        "Reihenfolge und Breite («Breit» macht sie 312 px breit), oder «Kacheln anordnen» zum Ziehen. Jede Kachel "
        "arbeitet nur, solange sie eingeschaltet ist.")));
    outer->addWidget(cameraSection(prefs, MirrorCamera::shared()));
    outer->addWidget(new ShortcutButtonsSettings(prefs, [] { return ShortcutRunner::available(); }));
    outer->addWidget(sections.weather);
}

QGroupBox* IslandSettings::buildBehaviourBox()
{
    auto* behaviour = new QGroupBox(QStringLiteral("Verhalten"));
    behaviour->setObjectName(QStringLiteral("behaviour"));
    auto* behaviourRows = new QVBoxLayout(behaviour);
    using Getter = const bool& (Prefs::*)() const;
    using Setter = void (Prefs::*)(const bool&);
    struct Toggle {
        const char* label;
        Getter get;
        Setter set;
    };
    const Toggle toggles[] = {
        {"Öffnen, wenn die Maus auf die Insel zeigt", &Prefs::openOnHover, &Prefs::setOpenOnHover},
        {"Countdown 5 Minuten vor einem Termin", &Prefs::showMeetingCountdown, &Prefs::setShowMeetingCountdown},
        {"Hinweise bei wenig Speicher, Akku oder Wärme", &Prefs::healthNotes, &Prefs::setHealthNotes},
        {"Synchronisierte Liedtexte zeigen (LRCLIB)", &Prefs::lyricsEnabled, &Prefs::setLyricsEnabled},
        {"Umgebung überblenden, solange die Insel offen ist", &Prefs::dimAround, &Prefs::setDimAround},
        {"Equalizer neben der Insel bewegt sich, solange Musik läuft", &Prefs::equalizerMoves, &Prefs::setEqualizerMoves},
        {"Analoge Uhr in der Kachel Uhr und Monat", &Prefs::clockAnalog, &Prefs::setClockAnalog},
        {"Letzte Insel-Hinweise merken", &Prefs::islandKeepNotices, &Prefs::setIslandKeepNotices},
    };
    for (const Toggle& t : toggles) {
        auto* box = new QCheckBox(QString::fromUtf8(t.label));
        box->setChecked((m_prefs.*t.get)());
        connect(box, &QCheckBox::toggled, this, [this, set = t.set](bool on) { (m_prefs.*set)(on); });
        behaviourRows->addWidget(box);
    }
    behaviourRows->addWidget(FormText::caption(QStringLiteral(
        "Zwei Finger nach unten schliesst die offene Insel. Seitwärts am Rand der Kachelreihe wechselt die Seite. "
        "Hinweise sind nur die von Quellix gezeigten, keine fremden Systemmitteilungen.")));
    return behaviour;
}

QGroupBox* IslandSettings::buildTilesBox()
{
    auto* tiles = new QGroupBox(QStringLiteral("Kacheln"));
    tiles->setObjectName(QStringLiteral("tiles"));
    auto* tileLayout = new QVBoxLayout(tiles);
    buildTileList();
    followTileList();
    tileLayout->addWidget(m_tiles);
    return tiles;
}

void IslandSettings::buildTileList()
{
    m_tiles = new QListWidget;
    m_tiles->setObjectName(QStringLiteral("tileList"));
    m_tiles->setDragDropMode(QAbstractItemView::InternalMove);
    m_tiles->setDefaultDropAction(Qt::MoveAction);
    m_tiles->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tiles->setItemDelegate(new TileRowDelegate(m_tiles));
    m_tiles->setAccessibleName(QStringLiteral("Kacheln"));
    for (TileKind kind : m_prefs.tileOrder()) {
        auto* item = new QListWidgetItem(kind.title());
        item->setData(kRawRole, kind.rawValue());
        item->setData(kPageRole, kind.category().label());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(m_prefs.tilesOn().contains(kind) ? Qt::Checked : Qt::Unchecked);
        m_tiles->addItem(item);
        Symbols::setIcon(item, kind.symbol());
    }
    // Tall enough for every row: the pane scrolls as a whole, not the list.
    const int rowHeight = m_tiles->sizeHintForRow(0);
    m_tiles->setMinimumHeight(rowHeight * m_tiles->count() + 2 * m_tiles->frameWidth() + 4);
    m_tiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void IslandSettings::followTileList()
{
    connect(m_tiles, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const auto kind = TileKind::fromRawValue(item->data(kRawRole).toString());
        if (!kind)
            return;
        const bool on = item->checkState() == Qt::Checked;
        if (m_prefs.tilesOn().contains(*kind) == on)
            return;
        m_prefs.updateTilesOn([&](TileSet& set) {
            if (on)
                set.insert(*kind);
            else
                set.remove(*kind);
        });
    });
    connect(m_tiles->model(), &QAbstractItemModel::rowsMoved, this, &IslandSettings::storeTileOrder);
}

void IslandSettings::storeTileOrder()
{
    TileList order;
    for (int i = 0; i < m_tiles->count(); ++i) {
        if (const auto kind = TileKind::fromRawValue(m_tiles->item(i)->data(kRawRole).toString()))
            order.append(*kind);
    }
    m_prefs.setTileOrder(order);
}
