#pragma once
#include "frmBaseForm.h"

#include <QAction>
#include <QIcon>
#include <functional>

class QLabel;
class QPushButton;
class QStatusBar;

// The main window: nine big command buttons in two columns and the status bar with the
// timestamps of the last product and customer downloads.
class TFormMain : public TBaseForm {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* parent = nullptr);

    void InitForm() override;
    void UpdateCaption(bool recount) override;
    void UpdateStatusBar();

    QAction *actCikklista, *actMegrend, *actSync, *actNewVersion, *actArhiv, *actDoc, *actBeallitasok, *actNevjegy, *actKilep;
    QPushButton *btnCikklista, *btnMegrendeles, *btnSync, *btnNewBersion, *btnArhivMegrendelesek, *btnDokumentumok,
        *btnBeallitasok, *btnNevjegy, *btnKilep;
    QStatusBar* MainStatusBar = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;

public slots:
    void actCikklistaExecute();
    void actMegrendExecute();
    // The order list, modal; archive: the archived orders.
    void OpenOrderList(bool archive);
    void actSyncExecute();
    void actNewVersionExecute();
    void actArhivExecute();
    void actDocExecute();
    void actBeallitasokExecute();
    void actNevjegyExecute();
    void actKilepExecute();

signals:
    // The window has been painted for the first time (emitted once, after that paint).
    void FirstPainted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPushButton* MakeButton(const char* name, QAction* action, int left, int top, int width, int iconKind);
    // Runs a command that reads the start-up data through dmMain->WhenDataReady (at once without
    // a data module); queue: wait for the loads rather than run them first.
    void WithStartupData(std::function<void()> command, bool queue = false);
    bool FFirstShowDone = false;
    bool FPainted = false;
};

extern TFormMain* FormMain;

// The glyphs of the main window's buttons: 64 x 64 pictures whose drawn part fills a 56-pixel box.
constexpr int MainGlyphSize = 64;
constexpr int MainGlyphDrawn = 56;
QIcon MainButtonGlyph(const QIcon& source);
