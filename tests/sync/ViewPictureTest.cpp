// The picture viewer beside the product lists: its size from the settings and the picture, its
// place in the active window's corner, and the ways it closes.
#include "MainIni.h"
#include "Paths.h"
#include "TestSupport.h"
#include "frmViewPicture.h"

#include <QImage>
#include <QLabel>
#include <QtTest>

namespace {
void WritePicture(const QString& file, int w, int h, QColor color)
{
    QDir().mkpath(QFileInfo(file).path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QVERIFY(img.save(file, "JPG"));
}

void SetPicWidth(int w)
{
    TMainIni ini;
    ini.PicWidth = w;
    QVERIFY(WriteMainIni(ini));
}
}  // namespace

class TViewPictureTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TTempProgramDir> FDir;

private slots:
    void init() { FDir = std::make_unique<TTempProgramDir>(); }
    void cleanup()
    {
        ClosePictureViewer(true);
        FDir.reset();
    }

    void heights_data()
    {
        QTest::addColumn<int>("pw");
        QTest::addColumn<int>("ph");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("400 x 300 at 220") << 400 << 300 << 220 << 165;
        QTest::newRow("half rounds down to even") << 2 << 1 << 5 << 2;    // 2.5
        QTest::newRow("half rounds up to even") << 2 << 3 << 5 << 8;      // 7.5
        QTest::newRow("portrait") << 300 << 600 << 220 << 440;
        QTest::newRow("no width") << 0 << 300 << 220 << 0;
    }
    void heights()
    {
        QFETCH(int, pw);
        QFETCH(int, ph);
        QFETCH(int, w);
        QFETCH(int, h);
        QCOMPARE(PictureViewerHeight(pw, ph, w), h);
    }

    void showsInTheActiveWindowsCornerAndKeepsItsFocus()
    {
        SetPicWidth(220);
        WritePicture(GetPicDir() + "K1.jpg", 400, 300, Qt::red);
        QDialog list;
        list.setGeometry(100, 50, 800, 600);
        list.show();
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QVERIFY(ShowProductPicture("K1"));
        TFormViewPicture* v = PictureViewer();
        QVERIFY(v && v->isVisible());
        QCOMPARE(v->size(), QSize(220, 165));
        QVERIFY(v->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(v->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(v->Image->hasScaledContents());
        QCOMPARE(v->Image->size(), v->size());
        const QRect g = list.geometry();
        QCOMPARE(v->pos(), QPoint(g.right() + 1 - 220, g.bottom() + 1 - 165));
        QCOMPARE(QApplication::activeWindow(), &list);

        // A product without a picture closes the viewer; the same viewer serves the next one.
        QVERIFY(!ShowProductPicture("NINCS"));
        QVERIFY(!v->isVisible());
        QVERIFY(ShowProductPicture("k1"));  // file names are matched without regard to case
        QCOMPARE(PictureViewer(), v);
        QVERIFY(v->isVisible());

        // A missing file given to ShowPicture keeps the previous picture and height.
        ShowPicture(GetPicDir() + "missing.jpg");
        QCOMPARE(v->size(), QSize(220, 165));
        QVERIFY(!v->Image->pixmap().isNull());

        // Any key closes it.
        QTest::keyClick(v, Qt::Key_A);
        QVERIFY(!v->isVisible());
        ClosePictureViewer(true);
        QVERIFY(!PictureViewer());
    }

    void picWidthZeroShowsNothing()
    {
        SetPicWidth(0);
        WritePicture(GetPicDir() + "K1.jpg", 400, 300, Qt::blue);
        ShowPicture(GetPicDir() + "K1.jpg");
        QVERIFY(!PictureViewer());
    }

    void startsAt212x315()
    {
        TFormViewPicture v;
        QCOMPARE(v.size(), QSize(212, 315));
    }
};

QTEST_MAIN(TViewPictureTest)
#include "ViewPictureTest.moc"
