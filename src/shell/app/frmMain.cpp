/*
 * Builds the main window from nine actions, each mirrored by a large push button whose enabled
 * state follows its action. The buttons sit in a fixed two-column grid above a status bar that
 * shows the timestamps of the product and customer info files. The first paint is turned into a
 * queued FirstPainted signal, which the data module uses to start its remaining start-up loads.
 * Commands that read that data go through WithStartupData, so they run the loads first, wait for
 * them, or run at once. InitForm does its first-show work only once and may queue a
 * synchronisation through actSync.
 */
#include "frmMain.h"

#include "FileLookup.h"
#include "FtpFileInfo.h"
#include "FtpTransfer.h"
#include "MainIni.h"
#include "Messages.h"
#include "Paths.h"
#include "ProgramVersion.h"
#include "Upgrade.h"
#include "WebLinks.h"
#include "dMain.h"
#include "frmBeallitas.h"
#include "frmCikkLista.h"
#include "frmDoc.h"
#include "frmMegrendList.h"
#include "frmKeloNevjegy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>

// Set by the constructor to the window being built; it stays nullptr until then.
TFormMain* FormMain = nullptr;

namespace {
// The action is parented to owner, so Qt deletes it together with the window. The object name lets
// findChild locate it.
QAction* MakeAction(QObject* owner, const char* name, const QString& caption)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
}

TFormMain::TFormMain(QWidget* parent)
    : TBaseForm(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    FormMain = this;
    setObjectName(QStringLiteral("FormMain"));
    setFixedSize(537, 389);

    actCikklista = MakeAction(this, "actCikklista", QStringLiteral("Cikklista"));
    actMegrend = MakeAction(this, "actMegrend", QStringLiteral("Megrendelés"));
    actSync = MakeAction(this, "actSync", QStringLiteral("Adatok szinkronizálása"));
    actNewVersion = MakeAction(this, "actNewVersion", QStringLiteral("Új verzió keresése"));
    actArhiv = MakeAction(this, "actArhiv", QStringLiteral("Archív megrendelések"));
    actDoc = MakeAction(this, "actDoc", QStringLiteral("Dokumentumok"));
    actBeallitasok = MakeAction(this, "actBeallitasok", QStringLiteral("Beállítás"));
    actNevjegy = MakeAction(this, "actNevjegy", QStringLiteral("Névjegy"));
    actKilep = MakeAction(this, "actKilep", QStringLiteral("Kilép"));

    connect(actCikklista, &QAction::triggered, this, &TFormMain::actCikklistaExecute);
    connect(actMegrend, &QAction::triggered, this, &TFormMain::actMegrendExecute);
    connect(actSync, &QAction::triggered, this, &TFormMain::actSyncExecute);
    connect(actNewVersion, &QAction::triggered, this, &TFormMain::actNewVersionExecute);
    connect(actArhiv, &QAction::triggered, this, &TFormMain::actArhivExecute);
    connect(actDoc, &QAction::triggered, this, &TFormMain::actDocExecute);
    connect(actBeallitasok, &QAction::triggered, this, &TFormMain::actBeallitasokExecute);
    connect(actNevjegy, &QAction::triggered, this, &TFormMain::actNevjegyExecute);
    connect(actKilep, &QAction::triggered, this, &TFormMain::actKilepExecute);

    // Buttons are 250 wide in columns at x 16 and 272, which leaves a 6-pixel gap. Rows start at y
    // 8 and are 72 apart, and MakeButton makes each button 70 high, so the fourth row sits at 8 +
    // 3 * 72 = 224. Kilép's row is at 296 and is 506 wide, spanning 16..522 across both columns;
    // it ends at 366, just above the status bar.
    const int L = 16, R = 272, W = 250, H = 70, top0 = 8, step = 72;
    btnCikklista = MakeButton("btnCikklista", actCikklista, L, top0, W, QStyle::SP_FileDialogDetailedView);
    btnMegrendeles = MakeButton("btnMegrendeles", actMegrend, R, top0, W, QStyle::SP_FileDialogNewFolder);
    btnSync = MakeButton("btnSync", actSync, L, top0 + step, W, QStyle::SP_BrowserReload);
    btnNewBersion = MakeButton("btnNewBersion", actNewVersion, R, top0 + step, W, QStyle::SP_ArrowUp);
    btnArhivMegrendelesek = MakeButton("btnArhivMegrendelesek", actArhiv, L, top0 + 2 * step, W, QStyle::SP_DirIcon);
    btnDokumentumok = MakeButton("btnDokumentumok", actDoc, R, top0 + 2 * step, W, QStyle::SP_FileIcon);
    btnBeallitasok = MakeButton("btnBeallitasok", actBeallitasok, L, top0 + 3 * step, W, QStyle::SP_FileDialogContentsView);
    btnNevjegy = MakeButton("btnNevjegy", actNevjegy, R, top0 + 3 * step, W, QStyle::SP_MessageBoxInformation);
    btnKilep = MakeButton("btnKilep", actKilep, L, top0 + 4 * step, 506, QStyle::SP_DialogCloseButton);
    (void)H;

    // Tab order: row by row, left before right, "Kilép" last.
    QWidget* order[] = {btnCikklista, btnMegrendeles, btnSync, btnNewBersion, btnArhivMegrendelesek,
                        btnDokumentumok, btnBeallitasok, btnNevjegy, btnKilep};
    // Each call links one pair, so eight calls chain the nine buttons. The i + 1 < size test stops
    // before the last button, which has no successor.
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    MainStatusBar = new QStatusBar(this);
    MainStatusBar->setObjectName(QStringLiteral("MainStatusBar"));
    MainStatusBar->setSizeGripEnabled(false);
    // Placed by hand on the bottom 22 pixels (y 367) of the fixed 389-pixel window, with no layout
    // involved. It must change together with setFixedSize.
    MainStatusBar->setGeometry(0, 389 - 22, 537, 22);
    StatusPanel0 = new QLabel(MainStatusBar);
    StatusPanel0->setMinimumWidth(150);
    StatusPanel1 = new QLabel(MainStatusBar);
    StatusPanel1->setMinimumWidth(50);
    MainStatusBar->addWidget(StatusPanel0);
    // Stretch 1 gives StatusPanel1 the spare width, while StatusPanel0 keeps at least 150 pixels.
    MainStatusBar->addWidget(StatusPanel1, 1);
    // The bar takes no input (no clicks, no focus) but stays enabled, so its texts are not greyed.
    for (QWidget* w : {static_cast<QWidget*>(MainStatusBar), static_cast<QWidget*>(StatusPanel0),
                       static_cast<QWidget*>(StatusPanel1)}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->setFocusPolicy(Qt::NoFocus);
    }
}

QIcon MainButtonGlyph(const QIcon& source)
{
    // Standard icons come in different sizes (some only up to 32 pixels) and with different
    // margins: the drawn part of each is cut out of its largest picture and scaled to the same
    // box, so every button shows its glyph at the same size.
    QSize largest;
    // Picks the listed size with the largest area. An icon that lists no sizes leaves largest
    // empty.
    for (const QSize& s : source.availableSizes())
        if (s.width() * s.height() > largest.width() * largest.height()) largest = s;
    if (largest.isEmpty()) largest = QSize(128, 128);  // a scalable icon: drawn large, then reduced
    // Converted to ARGB32 so that each scan line can be read as QRgb values and their alpha
    // tested.
    const QImage image = source.pixmap(largest).toImage().convertToFormat(QImage::Format_ARGB32);
    QRect drawn;
    // Builds the bounding box of every pixel with any opacity: OR-ing 1x1 rectangles grows drawn
    // until it encloses them all.
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 0) drawn |= QRect(x, y, 1, 1);
    }
    QPixmap glyph(MainGlyphSize, MainGlyphSize);
    glyph.fill(Qt::transparent);
    // A fully transparent source yields an empty transparent 64 x 64 glyph, so no null image is
    // scaled.
    if (drawn.isEmpty()) return QIcon(glyph);
    // KeepAspectRatio fits the longer side to 56. For example, a 40x20 drawn part becomes 56x28
    // and is drawn at (4, 18), which centres it in the 64 box.
    const QImage part = image.copy(drawn).scaled(MainGlyphDrawn, MainGlyphDrawn, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&glyph);
    p.drawImage((MainGlyphSize - part.width()) / 2, (MainGlyphSize - part.height()) / 2, part);
    p.end();
    return QIcon(glyph);
}

// The button text is copied from the action once. Clicks trigger the action, and the action's
// changed signal keeps only the button's enabled state in step. iconKind is cast to a QStyle
// standard pixmap.
QPushButton* TFormMain::MakeButton(const char* name, QAction* action, int left, int top, int width, int iconKind)
{
    auto* b = new QPushButton(action->text(), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, top, width, 70);
    b->setIcon(MainButtonGlyph(style()->standardIcon(static_cast<QStyle::StandardPixmap>(iconKind))));
    b->setIconSize(QSize(MainGlyphSize, MainGlyphSize));
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(19);
    b->setFont(f);
    // Enter presses the focused button, as Space does (in a dialog only "auto default" buttons
    // take Enter).
    b->setAutoDefault(true);
    b->setEnabled(action->isEnabled());
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    return b;
}

void TFormMain::InitForm()
{
    // Guarded so the first-show work runs once, however often InitForm is called.
    if (FFirstShowDone) return;
    FFirstShowDone = true;
    // A pending settings upgrade; the start-up snapshot is not re-read, so a merged
    // AutoProgramSync counts from the next start.
    ApplyIniUpgrade();
    UpdateCaption(false);
    UpdateStatusBar();
    // A fresh read of the settings, taken after ApplyIniUpgrade, unlike the snapshot main() uses.
    TMainIni ini;
    ReadMainIni(ini);
    // The synchronisation reloads what the start-up loads read: it waits for them, and does not
    // hurry them (the window is up first).
    if (ini.AutoDataSync) WithStartupData([this] { actSync->trigger(); }, true);
}

void TFormMain::WithStartupData(std::function<void()> command, bool queue)
{
    if (dmMain) dmMain->WhenDataReady(std::move(command), queue ? TdmMain::TDataWait::Queue : TdmMain::TDataWait::Start);
    else command();
}

bool TFormMain::event(QEvent* event)
{
    // The base class handles the event first. On the first Paint, FirstPainted is queued rather
    // than emitted, so its receivers (the data module's after-window loads) run from the message
    // loop after this paint has finished; FPainted keeps it to a single emission.
    const bool done = TBaseForm::event(event);
    if (event->type() == QEvent::Paint && !FPainted) {
        FPainted = true;
        QMetaObject::invokeMethod(this, &TFormMain::FirstPainted, Qt::QueuedConnection);
    }
    return done;
}

void TFormMain::UpdateCaption(bool)
{
    // The orderer's identifier goes into the title, so a shop sees at a glance whose orders it
    // records; it is rebuilt after the settings dialog closes.
    TMainIni ini;
    ReadMainIni(ini);
    QString title = ProgramTitle() + QLatin1Char(' ') + ProgramVersionText();
    if (!ini.RendeloID.isEmpty()) title += QStringLiteral(" - ") + ini.RendeloID;
    setWindowTitle(title);
}

void TFormMain::UpdateStatusBar()
{
    // Each panel shows the DateTime of its .inf file in the data folder, looked up through
    // FindFileCI. The data module also calls this after its master-data loads, through
    // OnUpdateStatusBar.
    StatusPanel0->setText(QStringLiteral("Cikktörzs: ") +
                          FormatInfoTimestamp(ReadFtpFileInfo(FindFileCI(GetDataDir() + QStringLiteral("termek.inf"))).DateTime));
    StatusPanel1->setText(QStringLiteral("Ügyféltörzs: ") +
                          FormatInfoTimestamp(ReadFtpFileInfo(FindFileCI(GetDataDir() + QStringLiteral("vevo.inf"))).DateTime));
}

void TFormMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // Esc does not close the main window
        return;
    }
    TBaseForm::keyPressEvent(event);
}

void TFormMain::actCikklistaExecute()
{
    // Uses the Start mode: a click before the after-window loads have run runs them first. dmMain
    // is tested again inside because a queued command may run later.
    WithStartupData([this] {
        if (dmMain) ProductListOpen(*dmMain, false, TOrderSaveMode::New, QString(), this);
    });
}
void TFormMain::actMegrendExecute()
{
    WithStartupData([this] { OpenOrderList(false); });
}

void TFormMain::OpenOrderList(bool archive)
{
    if (!dmMain) return;
    // The list lives on the stack and is modal, so Qt drops this connection when the list is
    // destroyed. dmMain emits OrderHeadersSynced when a sync tick applies a status file.
    TFormMegrendList list(*dmMain, archive, this);
    // Status files applied while the list is open recount it.
    connect(dmMain, &TdmMain::OrderHeadersSynced, &list, &TFormMegrendList::OrderHeadersSynced);
    list.ShowModal();
}

void TFormMain::actBeallitasokExecute()
{
    {
        // Scoped so that the dialog is destroyed before the caption is rebuilt from the settings
        // file.
        TFormBeallitas settings;
        settings.ShowModal();
    }
    UpdateCaption(false);
}

void TFormMain::actSyncExecute()
{
    // Sets SyncRequested before the transfer starts. The command runs only after the start-up
    // loads, because the synchronisation reloads what they read.
    WithStartupData([] {
        SyncRequested = true;
        StartFtpTransfer(true, true);
    });
}

void TFormMain::actNewVersionExecute()
{
    // Quits only when StartUpgrade reports success; otherwise the program stays open.
    if (StartUpgrade(QCoreApplication::applicationFilePath())) QCoreApplication::quit();
}

void TFormMain::actArhivExecute()
{
    WithStartupData([this] {
        // The archive header file is checked inside the command, that is, after the start-up
        // archive step has run.
        if (!FileExistsCI(GetDataDir() + QStringLiteral("arhivmegfej.dbf"))) {
            ShowMsg(QStringLiteral("Archív megrendelések"), QStringLiteral("Nincs archív megrendelés!"));
            return;
        }
        OpenOrderList(true);
    });
}

void TFormMain::actDocExecute()
{
    // Does not wait for start-up data: every click reads the web links again and replaces the list
    // the start-up step filled.
    WebLinkList() = ReadWebLinks();
    if (WebLinkList().isEmpty()) {
        ShowMsg(QStringLiteral("Dokumentum"), QStringLiteral("Nem található megjeleníthető dokumentum!"));
        return;
    }
    TFormDoc doc;
    doc.ShowModal();
}

void TFormMain::actNevjegyExecute()
{
    ShowAbout(QStringLiteral("Névjegy"), ProgramTitle(), ProgramVersionText());
}

void TFormMain::actKilepExecute()
{
    close();
}
