/*
 * Keeps one viewer window in a function-local QPointer, creating it on the first ShowPicture. It
 * sizes the window from the PicWidth setting and the picture's proportions and places it at the
 * active window's bottom right corner. Focus is then handed back to that window. The QPointer
 * turns null if the window is destroyed, so a later call creates a new one.
 */
#include "frmViewPicture.h"

#include "FileLookup.h"
#include "MainIni.h"
#include "Paths.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <cmath>

namespace {
QPointer<TFormViewPicture>& Viewer()
{
    static QPointer<TFormViewPicture> viewer;
    return viewer;
}
}  // namespace

TFormViewPicture::TFormViewPicture(QWidget* parent)
    : TBaseForm(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormViewPicture"));
    // Showing without activation, together with the refocus in ShowPicture, keeps the user typing
    // in the list.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(212, 315);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setScaledContents(true);
    Image->setGeometry(rect());
}

void TFormViewPicture::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    hide();
}

void TFormViewPicture::resizeEvent(QResizeEvent* event)
{
    TBaseForm::resizeEvent(event);
    Image->setGeometry(rect());
}

int PictureViewerHeight(int pictureWidth, int pictureHeight, int w)
{
    if (pictureWidth <= 0 || pictureHeight <= 0) return 0;
    // Scales the height by the same factor as the width: a 400×300 picture at w 200 gives 150.
    // std::nearbyint rounds halves to even in the default rounding mode, so 2.5 becomes 2.
    return int(std::nearbyint(double(pictureHeight) * w / pictureWidth));
}

TFormViewPicture* PictureViewer() { return Viewer().data(); }

void ShowPicture(const QString& fileName)
{
    TMainIni ini;
    ReadMainIni(ini);
    const int w = ini.PicWidth;
    if (w <= 0) return;
    QPointer<QWidget> active = QApplication::activeWindow();
    if (!Viewer()) Viewer() = new TFormViewPicture;
    TFormViewPicture* v = Viewer();
    // The previous height is kept when the file is missing or cannot be loaded.
    int h = v->height();
    if (FileExistsCI(fileName)) {
        QPixmap pic(FindFileCI(fileName));
        if (!pic.isNull() && pic.height() > 0) {
            h = PictureViewerHeight(pic.width(), pic.height(), w);
            v->Image->setPixmap(pic);
            v->FileName = fileName;
        }
    }
    // qMax keeps the height at least 1, since a very wide picture can round to 0.
    v->resize(w, qMax(1, h));
    // The bottom right corner of the active window (in screen coordinates, so it also holds for a
    // window that does not start at the screen's top left corner).
    if (active && active != v) {
        const QRect g = active->geometry();
        v->move(g.x() + g.width() - v->width(), g.y() + g.height() - v->height());
    }
    if (!v->isVisible()) v->show();
    if (active && active != v) {
        active->activateWindow();
        if (QWidget* f = active->focusWidget()) f->setFocus();
    }
}

bool ShowProductPicture(const QString& code)
{
    const QString file = GetPicDir() + code + QStringLiteral(".jpg");
    if (!code.isEmpty() && FileExistsCI(file)) {
        ShowPicture(file);
        return true;
    }
    ClosePictureViewer(false);
    return false;
}

void ClosePictureViewer(bool freeViewer)
{
    TFormViewPicture* v = Viewer();
    if (!v) return;
    if (v->isVisible()) v->hide();
    if (freeViewer) {
        // The pointer is cleared right away so PictureViewer and later calls see no viewer.
        delete v;
        Viewer() = nullptr;
    }
}
