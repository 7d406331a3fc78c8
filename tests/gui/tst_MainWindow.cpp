// The main window driven through the platform double: loading by every way in,
// batches with failing files, auto-run, Run and Copy, Clear, the setting, drops,
// the details panel, untrusted texts and the layout.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QProgressBar>
#include <QToolButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include <memory>

#include <unistd.h>

#include "About.h"
#include "DisplayText.h"
#include "LoadProgress.h"
#include "OpenerQueue.h"
#include "Contrast.h"
#include "PlatformQt.h"
#include "Exceptions.h"
#include "FakePlatform.h"
#include "FileSizeLimit.h"
#include "ManualPage.h"
#include "TorrentMaker.h"
#include "frm_Main.h"

using namespace TorrentMaker;

namespace {

QString ReadAll(const QString& FileName)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(File.readAll());
}

void WriteText(const QString& FileName, const QByteArray& Bytes)
{
    QFile File(FileName);
    QVERIFY(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    File.write(Bytes);
}

QStringList Links(const TfrmKTZ& Window)
{
    QStringList Result;
    for (const TTorrentEntry& Entry : Window.Entries()) Result << Entry.Link;
    return Result;
}

QStringList Names(const TfrmKTZ& Window)
{
    QStringList Result;
    for (const TTorrentEntry& Entry : Window.Entries()) Result << Entry.FileName;
    return Result;
}

// Waits until every batch queued has loaded.
void WaitLoaded(const TfrmKTZ& Window)
{
    QTRY_VERIFY_WITH_TIMEOUT(!Window.Loading(), 60000);
}

// Makes Row the one selected and current entry, whatever modifier keys a test left.
void SelectRow(TfrmKTZ& Window, int Row)
{
    Window.VST->selectionModel()->setCurrentIndex(Window.VSTModel->index(Row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Sends a drag over Target and drops the URLs there; true when the drag was taken.
bool Drop(QWidget* Target, const QList<QUrl>& Urls)
{
    QMimeData Data;
    Data.setUrls(Urls);
    const QPoint At = Target->rect().center();
    QDragEnterEvent Enter(At, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &Enter);
    if (!Enter.isAccepted()) return false;
    QDropEvent DropIt(QPointF(At), Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &DropIt);
    return DropIt.isAccepted() && DropIt.dropAction() == Qt::CopyAction;
}

QList<QUrl> LocalUrls(const QStringList& Paths)
{
    QList<QUrl> Urls;
    for (const QString& Path : Paths) Urls << QUrl::fromLocalFile(Path);
    return Urls;
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir* FFiles = nullptr;

    // A torrent in the test's folder; without a recipe, one of its own name, so
    // that no two files hold the same torrent.
    QString Make(const QString& Name, const TTorrentRecipe& Recipe)
    {
        return WriteTorrent(FFiles->path(), Name, Recipe);
    }
    QString Make(const QString& Name) { return Make(Name, Named(Name.toStdString())); }
    QString MakeBytes(const QString& Name, const std::string& Bytes)
    {
        return WriteBytes(QDir(FFiles->path()).filePath(Name), Bytes);
    }
    QString Missing(const QString& Name) { return QDir(FFiles->path()).filePath(Name); }
    static TTorrentRecipe Named(const std::string& Name)
    {
        TTorrentRecipe Recipe;
        Recipe.Name = Name;
        return Recipe;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The resource's measures are those of an 8 pt desktop font; larger ones are
        // tried on their own.
        QFont Font = QApplication::font();
        Font.setPointSize(8);
        QApplication::setFont(Font);
    }
    void init() { FFiles = new QTemporaryDir(); }
    void cleanup()
    {
        delete FFiles;
        FFiles = nullptr;
    }

    void layout()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        QCOMPARE(W.windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(W.metaObject()->className(), "TfrmKTZ");
        QCOMPARE(W.size(), QSize(819, 657));
        QVERIFY(!W.windowIcon().isNull());

        QCOMPARE(W.ToolBar->height(), 29);
        const QList<QAction*> Tools = W.ToolBar->actions();
        QCOMPARE(Tools.size(), 3);
        QCOMPARE(Tools[0], W.btnOpen);
        QCOMPARE(Tools[1], W.btnClear);
        QCOMPARE(Tools[2], W.btnAbout);
        // The captions as they stand, the shortcut after them in the tool tip.
        QCOMPARE(W.btnOpen->text(), QStringLiteral("Открыть"));
        QCOMPARE(W.btnClear->text(), QStringLiteral("Очистить список"));
        QCOMPARE(W.btnAbout->text(), QStringLiteral("О программе"));
        QCOMPARE(W.btnOpen->toolTip(), QStringLiteral("Открыть (Ctrl+O)"));
        QCOMPARE(W.btnClear->toolTip(), QStringLiteral("Очистить список (Ctrl+Shift+Del)"));
        QCOMPARE(W.btnAbout->toolTip(), QStringLiteral("О программе (F1)"));
        QCOMPARE(W.ilTool.size(), 7);
        for (const QIcon& Icon : W.ilTool) QVERIFY(!Icon.pixmap(16, 16).isNull());

        QHeaderView* Header = W.VST->header();
        QCOMPARE(W.VSTModel->columnCount(), 2);
        QCOMPARE(W.VSTModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Файл"));
        QCOMPARE(W.VSTModel->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Магнитная ссылка"));
        QCOMPARE(Header->sectionSize(0), 380);
        // The link column takes the room that the window has beyond the two widths.
        QVERIFY(Header->stretchLastSection());
        QVERIFY(Header->sectionSize(1) >= 400);
        QVERIFY(Header->sectionsMovable());
        QVERIFY(!Header->isHidden());
        QCOMPARE(W.VST->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(W.VST->selectionBehavior(), QAbstractItemView::SelectRows);

        QCOMPARE(W.pnBottom->height(), 164);
        QCOMPARE(W.pnAction->title(), QStringLiteral("Action"));
        // 185 wide, unless the desktop's face needs a few pixels more for the check box.
        QVERIFY(W.pnAction->width() >= 185 && W.pnAction->width() <= 200);
        QCOMPARE(W.chkAuto->text(), QStringLiteral("Запускать автоматически"));
        QCOMPARE(W.btnRun->text(), QStringLiteral("Запустить"));
        QCOMPARE(W.btnRun->geometry(), QRect(44 + (W.pnAction->width() - 185) / 2, 104, 75, 25));

        QCOMPARE(W.lblName->text(), QStringLiteral("Файл"));
        QVERIFY(W.lblName->font().bold());
        QCOMPARE(W.lblName->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        QCOMPARE(W.lblTitle->text(), QStringLiteral("Название"));
        QCOMPARE(W.edtURI->text(), QStringLiteral("Магнитная ссылка"));
        QVERIFY(W.edtURI->isReadOnly());
        QCOMPARE(W.edtURI->height(), 21);
        QCOMPARE(W.lblSize->text(), QStringLiteral("Размер"));
        QCOMPARE(W.lblCount->text(), QStringLiteral("Файлов"));
        QCOMPARE(W.lblPieces->text(), QStringLiteral("Частей"));
        QCOMPARE(W.lblPieceLen->text(), QStringLiteral("Размер части"));
        QCOMPARE(W.lblAnons->text(), QStringLiteral("Источник"));
        QVERIFY(W.lblAnons->font().underline());
        QCOMPARE(W.lblStatus->text(), QStringLiteral("Ждём..."));
        QCOMPARE(W.lblStatus->width(), 100);
        QVERIFY(W.lblStatus->font().bold());
        QCOMPARE(W.pnText->text(), QString());

        const QList<QAction*> Items = W.pmVST->actions();
        QCOMPARE(Items.size(), 7);
        const QStringList Captions = {QStringLiteral("Копировать выделенное"),
                                      QStringLiteral("Сохранить как список (*.txt)"),
                                      QStringLiteral("Сохранить как HTML страницу"), QStringLiteral("Запустить")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(Items[i]->text(), Captions[i]);
            QVERIFY(!Items[i]->icon().isNull());
        }
        QCOMPARE(Items[0], W.mmCopy);
        QCOMPARE(Items[1], W.mmAsList);
        QCOMPARE(Items[2], W.mmAsHTML);
        QCOMPARE(Items[3], W.mmRun);
        QCOMPARE(Items[4], W.mmContents);
        QVERIFY(Items[5]->isSeparator());
        QCOMPARE(Items[6]->text(), QStringLiteral("Выход"));
    }

    void detailLabelsArePlainText()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        for (QLabel* Label : {W.lblName, W.lblTitle, W.lblSize, W.lblCount, W.lblPieces, W.lblPieceLen,
                              static_cast<QLabel*>(W.lblAnons), W.pnText, W.lblStatus})
            QCOMPARE(Label->textFormat(), Qt::PlainText);
    }

    void commandLineLoading()
    {
        TFakePlatform Platform;
        TTorrentRecipe A = Named("first"), B = Named("second");
        B.PieceCount = 7;
        const QString PathA = Make("a.torrent", A), PathB = Make("b.torrent", B);
        TfrmKTZ W(Platform, {PathA, PathB});
        QCOMPARE(Names(W), QStringList({"a.torrent", "b.torrent"}));
        QCOMPARE(Links(W), QStringList({ExpectedLink(A), ExpectedLink(B)}));
        QCOMPARE(W.Entries()[1].PieceCount, 7);
        QCOMPARE(W.lblStatus->text(), QStringLiteral("Ждём..."));
        QVERIFY(Platform.Errors.isEmpty());
        QVERIFY(Platform.OpenedLinks.isEmpty());
    }

    void commandLineTriesEveryArgument()
    {
        TFakePlatform Platform;
        const QString Gone = Missing("gone.torrent");
        TfrmKTZ W(Platform, {Make("a.torrent"), Gone, Make("c.torrent")});
        QCOMPARE(Names(W), QStringList({"a.torrent", "c.torrent"}));
        // One file that failed gets the box it always had.
        QCOMPARE(Platform.Errors.size(), 1);
        QVERIFY2(Platform.Errors[0].startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(Gone)),
                 qPrintable(Platform.Errors[0]));
        QVERIFY(Platform.Errors[0].endsWith(u'.'));
        QVERIFY(Platform.Summaries.isEmpty());
    }

    void openDialog()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        const QStringList Files = {Make("one.torrent"), Make("two.TORRENT", Named("two")),
                                   Make("three.txt", Named("three"))};
        Platform.OpenAnswers << Files;
        QSignalSpy Inserted(W.VSTModel, &QAbstractItemModel::rowsInserted);
        W.btnOpen->trigger();
        WaitLoaded(W);
        QCOMPARE(Platform.OpenFilters, QStringList({"Torrent File (.torrent)|*.torrent"}));
        QCOMPARE(Names(W), QStringList({"one.torrent", "two.TORRENT", "three.txt"}));
        // The view learns of the batch's entries at the latest when it has loaded.
        QVERIFY(Inserted.size() >= 1 && Inserted.size() <= 3);
        QCOMPARE(W.VSTModel->rowCount(), 3);
        QVERIFY(Platform.Errors.isEmpty());

        Platform.OpenAnswers << QStringList();  // cancel
        W.btnOpen->trigger();
        WaitLoaded(W);
        QCOMPARE(W.Entries().size(), 3);
    }

    void unopenableFileKeepsItsBox()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        const QString Gone = Missing("gone.torrent");
        Platform.OpenAnswers << QStringList({Make("a.torrent"), Gone, Make("c.torrent")});
        W.btnOpen->trigger();
        WaitLoaded(W);
        QCOMPARE(Names(W), QStringList({"a.torrent", "c.torrent"}));
        QCOMPARE(Platform.Errors.size(), 1);
        QVERIFY(Platform.Errors[0].startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(Gone)));
        QCOMPARE(W.lblStatus->text(), QStringLiteral("Ждём..."));

        // Called directly, AddVST raises for the caller to decide.
        QVERIFY_THROWS_EXCEPTION(EFOpenError, W.AddVST(Gone));
        QCOMPARE(W.lblStatus->text(), QStringLiteral("Ждём..."));
        QCOMPARE(W.Entries().size(), 2);

        // A folder cannot be opened either.
        const QString Folder = Missing("folder.d");
        QVERIFY(QDir().mkpath(Folder));
        QVERIFY_THROWS_EXCEPTION(EFOpenError, W.AddVST(Folder));
    }

    void refusedFilesAreReportedAndTheBatchGoesOn()
    {
        TFakePlatform Platform;
        WriteText(Platform.SettingsFile(), "[USER]\r\nAutoStart=1\r\n");
        TfrmKTZ W(Platform, {});
        QVERIFY(W.chkAuto->isChecked());
        const QString Garbage = MakeBytes("garbage.torrent", "this is no metainfo");
        const QString NoInfo = MakeBytes("noinfo.torrent", BDict({{"announce", BStr("http://t/a")}}));
        const QString NotDict = MakeBytes("list.torrent", BList({BInt(1)}));
        TTorrentRecipe A = Named("a"), C = Named("c");
        Platform.OpenAnswers << QStringList({Make("a.torrent", A), Garbage, NoInfo, NotDict, Make("c.torrent", C)});
        W.btnOpen->trigger();
        WaitLoaded(W);

        QCOMPARE(Names(W), QStringList({"a.torrent", "c.torrent"}));
        // Nothing of the refused files reaches the magnet handler.
        QCOMPARE(Platform.OpenedLinks, QStringList({ExpectedLink(A), ExpectedLink(C)}));
        // One summary for the batch, each file with its reason in Russian.
        QVERIFY(Platform.Errors.isEmpty());
        QCOMPARE(Platform.Summaries.size(), 1);
        const QString Summary = Platform.Summaries[0];
        QVERIFY2(Summary.startsWith(QStringLiteral("Не добавлено файлов: 3 из 5.\n\n")), qPrintable(Summary));
        const QString Refused = QStringLiteral(" — не торрент-файл или файл повреждён");
        QVERIFY(Summary.contains(Garbage + Refused));
        QVERIFY(Summary.contains(NoInfo + Refused));
        QVERIFY(Summary.contains(NotDict + Refused));
        QCOMPARE(W.lblStatus->text(), QStringLiteral("Ждём..."));

        // One refused file alone keeps its box, with the loader's messages.
        W.AddVST(Garbage);
        QCOMPARE(Platform.Errors.size(), 1);
        QVERIFY(Platform.Errors[0].contains(Garbage));
        QVERIFY(Platform.Errors[0].contains(
            QStringLiteral("Error parsing file; does not appear to be valid bencoded metainfo")));
    }

    void torrentWithMessagesButHashIsAnEntry()
    {
        TFakePlatform Platform;
        TTorrentRecipe Recipe;
        Recipe.HasAnnounce = false;
        TfrmKTZ W(Platform, {Make("x.torrent", Recipe)});
        QCOMPARE(Links(W), QStringList({ExpectedLink(Recipe)}));
        QVERIFY(Platform.Errors.isEmpty());
    }

    void v2OnlyTorrentGetsItsSha256Link()
    {
        TFakePlatform Platform;
        TTorrentRecipe V2 = Named("v2");
        V2.MetaVersion = 2;
        V2.HasPieces = false;
        TTorrentRecipe Hybrid = Named("hybrid");
        Hybrid.MetaVersion = 2;
        TfrmKTZ W(Platform, {Make("v2.torrent", V2), Make("hybrid.torrent", Hybrid)});
        QVERIFY(Platform.Errors.isEmpty());
        QCOMPARE(Links(W), QStringList({ExpectedLink(V2), ExpectedLink(Hybrid)}));
        QVERIFY(W.Entries()[0].Link.startsWith(QStringLiteral("magnet:?xt=urn:btmh:1220")));
        QVERIFY(W.Entries()[1].Link.startsWith(QStringLiteral("magnet:?xt=urn:btih:")));
    }

    void extensionRule()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        W.lblStatus->setText(QStringLiteral("marker"));
        W.AddVST(QStringLiteral("?"));
        W.AddVST(QString());
        W.AddVST(Make("noextension"));
        // A point in a folder's name is no extension of the file.
        QVERIFY(QDir().mkpath(Missing("a.b")));
        W.AddVST(Make("a.b/file"));
        QCOMPARE(W.lblStatus->text(), QStringLiteral("marker"));
        QCOMPARE(W.Entries().size(), 0);
        QVERIFY(Platform.Errors.isEmpty());

        // A name ending in a point has the extension "." and is loaded; so are names
        // with a backslash or a colon, ordinary characters here.
        W.AddVST(Make("point."));
        W.AddVST(Make("back\\slash:colon.torrent"));
        QCOMPARE(Names(W), QStringList({"point.", "back\\slash:colon.torrent"}));
    }

    void torrentListedOnce()
    {
        TFakePlatform Platform;
        const QString Path = Make("same.torrent");
        TfrmKTZ W(Platform, {Make("first.torrent"), Path, Make("other.torrent")});
        QCOMPARE(W.Entries().size(), 3);
        QCOMPARE(W.VST->currentIndex().row(), 0);  // the first entry, as after any load

        // The same torrent, from the same file or another one, is not added again: the
        // earlier entry is selected and the status bar says why.
        QVERIFY(QFile::copy(Path, Missing("copy.torrent")));
        W.AddVST(Missing("copy.torrent"));
        QCOMPARE(W.Entries().size(), 3);
        QCOMPARE(W.VST->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(W.VST->selectionModel()->selectedRows()[0].row(), 1);
        QCOMPARE(W.lblName->text(), QStringLiteral("same.torrent"));
        QCOMPARE(W.lblNote->text(), QStringLiteral("Уже в списке: copy.torrent"));
        QVERIFY(Platform.Errors.isEmpty());

        // In a batch, the note counts them and the last one's entry is selected.
        Platform.OpenAnswers << QStringList(
            {Path, Make("new.torrent"), Missing("copy.torrent"), W.Entries()[0].FileName});
        Platform.OpenAnswers.back().back() = QDir(FFiles->path()).filePath(QStringLiteral("first.torrent"));
        W.btnOpen->trigger();
        WaitLoaded(W);
        QCOMPARE(Names(W), QStringList({"first.torrent", "same.torrent", "other.torrent", "new.torrent"}));
        QCOMPARE(W.VST->selectionModel()->selectedRows()[0].row(), 0);
        QCOMPARE(W.lblNote->text(), QStringLiteral("Уже были в списке файлов: 3, последний — first.torrent"));
        QCOMPARE(W.pnCount->text(), QStringLiteral("Записей: 4"));
        QVERIFY(Platform.Errors.isEmpty() && Platform.Summaries.isEmpty());

        // Once cleared, it may be loaded again.
        W.btnClear->trigger();
        QCOMPARE(W.pnCount->text(), QStringLiteral("Записей: 0"));
        W.AddVST(Path);
        QCOMPARE(W.Entries().size(), 1);
    }

    void entryFields()
    {
        TFakePlatform Platform;
        TTorrentRecipe Multi;
        Multi.Name = "Сборник";
        Multi.Comment = "Комментарий";
        Multi.Encoding = "UTF-8";
        Multi.Private = true;
        Multi.PieceLength = 262144;
        Multi.PieceCount = 3;
        Multi.Files = {{{"a", "b.txt"}, 10}, {{"c.txt"}, 5}};
        TTorrentRecipe Single = Named("movie.avi");
        Single.Length = 700;
        // Made by a tool that writes names in a local code page (Shift JIS here) and
        // their UTF-8 forms beside them: the UTF-8 ones are shown.
        TTorrentRecipe Local = Named("\x93\xfa\x96\x7b");
        Local.NameUtf8 = "日本";
        Local.Comment = "\x83\x52";
        Local.CommentUtf8 = "コメント";
        Local.Files = {{{"\x83\x74", "a.txt"}, 10, {"フォルダ", "a.txt"}}, {{"b.txt"}, 5, {}}};
        TfrmKTZ W(Platform,
                  {Make("multi.torrent", Multi), Make("single.torrent", Single), Make("local.torrent", Local)});
        QCOMPARE(W.Entries().size(), 3);

        const TTorrentEntry& M = W.Entries()[0];
        QCOMPARE(M.Title, QStringLiteral("Сборник"));
        QCOMPARE(M.Comment, QStringLiteral("Комментарий"));  // the ANSI code page is UTF-8 here
        QCOMPARE(M.Encoding, QStringLiteral("UTF-8"));
        QCOMPARE(M.Private, QStringLiteral("Private"));
        QCOMPARE(M.FileCount, 2);
        QCOMPARE(M.Size, 15);
        QCOMPARE(M.PieceLength, 262144);
        QCOMPARE(M.PieceCount, 3);
        QCOMPARE(M.FileList, QStringLiteral("a\\b.txt\r\nc.txt\r\n"));
        QCOMPARE(M.Link.size(), 60);

        const TTorrentEntry& S = W.Entries()[1];
        QCOMPARE(S.FileCount, 1);
        QCOMPARE(S.Size, 700);
        QCOMPARE(S.FileList, QString());
        QCOMPARE(S.Private, QString());
        QCOMPARE(S.Encoding, QString());
        QCOMPARE(S.Comment, QString());

        const TTorrentEntry& L = W.Entries()[2];
        QCOMPARE(L.Title, QStringLiteral("日本"));
        QCOMPARE(L.Comment, QStringLiteral("コメント"));
        QCOMPARE(L.FileList, QStringLiteral("フォルダ\\a.txt\r\nb.txt\r\n"));
        QCOMPARE(L.Link, ExpectedLink(Local));
    }

    void malformedUtf8TitleIsReplaced()
    {
        TFakePlatform Platform;
        TTorrentRecipe Recipe = Named("bad\xFFname");
        TfrmKTZ W(Platform, {Make("bad.torrent", Recipe)});
        QCOMPARE(W.Entries()[0].Title, QStringLiteral("bad\uFFFDname"));
    }

    void detailsPanel()
    {
        TFakePlatform Platform;
        TTorrentRecipe Recipe;
        Recipe.Name = "Фильм";
        Recipe.Comment = "https://example.org/about";
        Recipe.Encoding = "UTF-8";
        Recipe.PieceLength = 262144;
        Recipe.PieceCount = 6;
        Recipe.Length = 1536;
        TfrmKTZ W(Platform, {Make("film.torrent", Recipe), Make("other.torrent")});
        // The first entry becomes current, and so is shown; later ones leave the panel.
        QCOMPARE(W.VST->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(W.VST->currentIndex().row(), 0);
        QCOMPARE(W.lblName->text(), QStringLiteral("film.torrent"));
        QCOMPARE(W.lblTitle->text(), QStringLiteral("Название: Фильм"));
        QCOMPARE(W.edtURI->text(), ExpectedLink(Recipe));
        QCOMPARE(W.lblSize->text(), QStringLiteral("Размер: 1.50 kB"));
        QCOMPARE(W.lblCount->text(), QStringLiteral("Файлов: 1"));
        QCOMPARE(W.lblPieces->text(), QStringLiteral("Частей: 6"));
        QCOMPARE(W.lblPieceLen->text(), QStringLiteral("Размер части: 262144 байт (256 kB)"));
        QCOMPARE(W.lblAnons->text(), QStringLiteral("https://example.org/about"));
        QCOMPARE(W.lblAnons->Target(), QStringLiteral("https://example.org/about"));
        QCOMPARE(W.pnText->text(), QStringLiteral("UTF-8"));

        SelectRow(W, 1);
        QCOMPARE(W.lblName->text(), QStringLiteral("other.torrent"));
        QCOMPARE(W.pnText->text(), QString());
        QCOMPARE(W.VST->selectionModel()->selectedRows().size(), 1);

        // The columns keep their content wherever they stand.
        W.VST->header()->moveSection(0, 1);
        QCOMPARE(W.VSTModel->index(0, 0).data().toString(), QStringLiteral("film.torrent"));
        QCOMPARE(W.VSTModel->index(0, 1).data().toString(), ExpectedLink(Recipe));
    }

    void autoRunOn()
    {
        TFakePlatform Platform;
        WriteText(Platform.SettingsFile(), "[USER]\r\nAutoStart=1\r\n");
        TfrmKTZ W(Platform, {});
        QVERIFY(W.chkAuto->isChecked());
        TTorrentRecipe A = Named("a"), B = Named("b"), C = Named("c");
        QList<qsizetype> EntriesAtRun;
        QStringList StatusAtRun;
        Platform.OnOpenLink = [&](const QString&) {
            EntriesAtRun << W.Entries().size();
            StatusAtRun << W.lblStatus->text();
        };
        Platform.OpenAnswers << QStringList({Make("a.torrent", A), Make("b.torrent", B), Make("c.torrent", C)});
        W.btnOpen->trigger();
        WaitLoaded(W);
        QCOMPARE(Platform.OpenedLinks, QStringList({ExpectedLink(A), ExpectedLink(B), ExpectedLink(C)}));
        // Each link goes to the desktop once its entry is in the list, while loading.
        QCOMPARE(EntriesAtRun, QList<qsizetype>({1, 2, 3}));
        QCOMPARE(StatusAtRun, QStringList(3, QStringLiteral("Работаем...")));
        QCOMPARE(W.lblStatus->text(), QStringLiteral("Ждём..."));

        // Unticking affects the next file loaded.
        W.chkAuto->setChecked(false);
        W.AddVST(Make("d.torrent"));
        QCOMPARE(Platform.OpenedLinks.size(), 3);
    }

    // The full-link switch changes every place a link is used at once, and the
    // warning shows while the shown entry's link in use names no tracker.
    void fullLinkSwitch()
    {
        TFakePlatform Platform;
        QTemporaryDir DataHome;
        qputenv("XDG_DATA_HOME", DataHome.path().toUtf8());  // only the program's templates
        WriteText(Platform.Folder + QStringLiteral("fls/template.tpl"), "{CONTENT}");
        WriteText(Platform.Folder + QStringLiteral("fls/mid.tpl"), "{LINK}|{WARNING}");
        TTorrentRecipe Open = Named("open one"), Private = Named("p"), Lone = Named("lone");
        Private.Private = Lone.Private = true;
        Lone.HasAnnounce = false;
        const QString Tracker = QStringLiteral("&tr=http%3a%2f%2ftracker.example.org%2fannounce");
        const QStringList Bare = {ExpectedLink(Open), ExpectedLink(Private), ExpectedLink(Lone)};
        const QStringList Full = {ExpectedLink(Open) + "&dn=open%20one" + Tracker,
                                  ExpectedLink(Private) + "&dn=p" + Tracker, ExpectedLink(Lone) + "&dn=lone"};
        const QString Warning = QStringLiteral("Закрытый торрент: без трекера в ссылке пиров не найти");

        TfrmKTZ W(Platform, {Make("o.torrent", Open), Make("p.torrent", Private), Make("l.torrent", Lone)});
        W.SetExportNameQuestion([](QWidget*) { return QStringLiteral("x"); });
        QCOMPARE(W.chkFull->text(), QStringLiteral("Добавлять имя и трекеры"));
        QVERIFY(!W.chkFull->isChecked());
        QVERIFY(W.chkAuto->geometry().bottom() < W.chkFull->geometry().top());
        QVERIFY(W.chkFull->geometry().bottom() < W.btnRun->geometry().top());
        const QList<QWidget*> Panes = W.StatusBar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(Panes.indexOf(W.pnText) < Panes.indexOf(W.pnWarning));

        const QString ListFile = FFiles->filePath("links.txt"), PageFile = FFiles->filePath("page.html");
        // Everything that shows or uses the link of row Row, in both exports too.
        auto Check = [&](const QStringList& Links, int Row, bool Warned) {
            for (int k = 0; k < Links.size(); ++k) QCOMPARE(W.VSTModel->index(k, 1).data().toString(), Links[k]);
            QString Cell;
            W.VSTGetText(&W.Entries()[Row], 1, Cell);
            QCOMPARE(Cell, Links[Row]);
            QCOMPARE(W.edtURI->text(), Links[Row]);
            QCOMPARE(W.edtURI->toolTip(), Warned ? Warning : QString());
            QCOMPARE(W.pnWarning->text(), Warned ? Warning : QString());
            Platform.OpenedLinks.clear();
            Platform.Copied.clear();
            W.btnRun->click();
            W.mmCopy->trigger();
            QCOMPARE(Platform.OpenedLinks, QStringList{Links[Row]});
            QCOMPARE(Platform.Copied, QStringList{Links[Row]});
            Platform.SaveAnswers << ListFile << PageFile;
            W.mmAsListClick();
            W.mmAsHTMLClick();
            QCOMPARE(ReadAll(ListFile), Links.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
            const QString Page = ReadAll(PageFile);
            QVERIFY2(Page.contains(QString(Links[Row]).replace(QStringLiteral("&"), QStringLiteral("&amp;")) + u'|' +
                                   (Warned ? Warning : QString()) + QStringLiteral("\r\n")),
                     qPrintable(Page));
        };
        SelectRow(W, 1);
        Check(Bare, 1, true);  // private: the bare link names no tracker
        W.chkFull->setChecked(true);
        Check(Full, 1, false);
        SelectRow(W, 2);
        Check(Full, 2, true);  // private, and no tracker at all
        SelectRow(W, 0);
        Check(Full, 0, false);
        W.chkFull->setChecked(false);
        Check(Bare, 0, false);  // off: as before the switch existed

        // Auto-run hands over the link in use.
        W.chkFull->setChecked(true);
        W.chkAuto->setChecked(true);
        Platform.OpenedLinks.clear();
        W.btnClearClick();  // the same torrent is listed once
        W.AddVST(Make("p2.torrent", Private));
        QCOMPARE(Platform.OpenedLinks, QStringList{Full[1]});
        qunsetenv("XDG_DATA_HOME");
    }

    void autoRunOff()
    {
        TFakePlatform Platform;
        WriteText(Platform.SettingsFile(), "[USER]\r\nAutoStart=0\r\n");
        TfrmKTZ W(Platform, {Make("a.torrent"), Make("b.torrent")});
        QVERIFY(!W.chkAuto->isChecked());
        QCOMPARE(W.Entries().size(), 2);
        QVERIFY(Platform.OpenedLinks.isEmpty());
    }

    void runAndCopyBeforeAnyEntry()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        W.btnRun->click();
        W.mmRun->trigger();
        QVERIFY(Platform.OpenedLinks.isEmpty());  // the field holds a caption, no link
        W.mmCopy->trigger();
        QCOMPARE(Platform.Copied, QStringList({"Магнитная ссылка"}));
    }

    void runAndCopyAfterClear()
    {
        TFakePlatform Platform;
        TTorrentRecipe A = Named("a"), B = Named("b");
        TfrmKTZ W(Platform, {Make("a.torrent", A), Make("b.torrent", B)});
        SelectRow(W, 1);
        W.btnClear->trigger();
        QCOMPARE(W.Entries().size(), 0);
        QCOMPARE(W.VSTModel->rowCount(), 0);
        // The panel keeps what it showed; Run and Copy use its link.
        QCOMPARE(W.lblName->text(), QStringLiteral("b.torrent"));
        QCOMPARE(W.edtURI->text(), ExpectedLink(B));
        W.btnRun->click();
        W.mmRun->trigger();
        QCOMPARE(Platform.OpenedLinks, QStringList({ExpectedLink(B), ExpectedLink(B)}));
        W.mmCopy->trigger();
        QCOMPARE(Platform.Copied, QStringList({ExpectedLink(B)}));
        QCOMPARE(W.edtURI->selectedText(), ExpectedLink(B));  // stays selected

        // The list fills again after a clear.
        W.AddVST(Make("c.torrent"));
        QCOMPARE(Names(W), QStringList({"c.torrent"}));
    }

    // The window opens with the focus in the list, whose first entry becomes current
    // once there is one, however the entries arrive.
    void startsInTheList_data()
    {
        QTest::addColumn<QString>("Way");
        QTest::addColumn<int>("Current");  // -1: no current row
        QTest::newRow("empty") << "none" << -1;
        QTest::newRow("command line") << "command line" << 0;
        QTest::newRow("opened after the start") << "open" << 0;
        QTest::newRow("loaded again after a clear") << "clear" << 0;
        QTest::newRow("a later file leaves the current row") << "later" << 0;
    }

    void startsInTheList()
    {
        QFETCH(QString, Way);
        QFETCH(int, Current);
        TFakePlatform Platform;
        const TTorrentRecipe A = Named("a"), B = Named("b");
        const QStringList Files = {Make("a.torrent", A), Make("b.torrent", B)};
        TfrmKTZ W(Platform, Way == u"command line" ? Files : QStringList());
        W.show();
        QVERIFY(QTest::qWaitForWindowActive(&W));
        QCOMPARE(QApplication::focusWidget(), W.VST);
        if (Way == u"open" || Way == u"clear" || Way == u"later") {
            Platform.OpenAnswers << Files;
            W.btnOpen->trigger();
            WaitLoaded(W);
        }
        if (Way == u"clear") {
            W.btnClear->trigger();
            Platform.OpenAnswers << QStringList({Files[1], Files[0]});
            W.btnOpen->trigger();
            WaitLoaded(W);
        }
        if (Way == u"later") W.AddVST(Make("c.torrent"));
        QCOMPARE(W.VST->currentIndex().row(), Current);
        QCOMPARE(QApplication::focusWidget(), W.VST);
        // Copy from the keyboard at once takes the current entry's link.
        QTest::keyClick(W.VST, Qt::Key_C, Qt::ControlModifier);
        const QString First = Way == u"clear" ? ExpectedLink(B) : ExpectedLink(A);
        QCOMPARE(Platform.Copied, QStringList(Current < 0 ? QStringLiteral("Магнитная ссылка") : First));
    }

    // Every command from the keyboard: the key, where the focus is, what it did.
    void shortcuts_data()
    {
        QTest::addColumn<int>("Key");
        QTest::addColumn<int>("Modifiers");
        QTest::addColumn<QString>("Focus");  // "list" or "check box"
        QTest::addColumn<QString>("Does");
        const int Ctrl = Qt::ControlModifier, Shift = Qt::ShiftModifier, None = Qt::NoModifier;
        QTest::newRow("Ctrl+O opens") << int(Qt::Key_O) << Ctrl << "check box"
                                      << "open";
        QTest::newRow("Ctrl+Shift+Del clears") << int(Qt::Key_Delete) << (Ctrl | Shift) << "list"
                                               << "clear";
        QTest::newRow("F1 shows About") << int(Qt::Key_F1) << None << "list"
                                        << "about";
        QTest::newRow("Ctrl+C in the list copies the link") << int(Qt::Key_C) << Ctrl << "list"
                                                            << "copy";
        QTest::newRow("Ctrl+C elsewhere is not the list's") << int(Qt::Key_C) << Ctrl << "check box"
                                                            << "nothing";
        QTest::newRow("Return runs") << int(Qt::Key_Return) << None << "list"
                                     << "run";
        QTest::newRow("Enter runs") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "list"
                                    << "run";
        QTest::newRow("Ctrl+Return runs") << int(Qt::Key_Return) << Ctrl << "list"
                                          << "run";
        QTest::newRow("Ctrl+Enter runs") << int(Qt::Key_Enter) << int(Ctrl | Qt::KeypadModifier) << "list"
                                         << "run";
        QTest::newRow("Ctrl+S saves the list") << int(Qt::Key_S) << Ctrl << "check box"
                                               << "save list";
        QTest::newRow("Ctrl+Shift+S saves the page") << int(Qt::Key_S) << (Ctrl | Shift) << "list"
                                                     << "save page";
        QTest::newRow("Ctrl+Q leaves") << int(Qt::Key_Q) << Ctrl << "check box"
                                       << "exit";
        QTest::newRow("Shift+F10 opens the menu") << int(Qt::Key_F10) << Shift << "list"
                                                  << "menu";
    }

    void shortcuts()
    {
        QFETCH(int, Key);
        QFETCH(int, Modifiers);
        QFETCH(QString, Focus);
        QFETCH(QString, Does);
        TFakePlatform Platform;
        WriteText(Platform.Folder + QStringLiteral("fls/template.tpl"), "{CONTENT}");
        WriteText(Platform.Folder + QStringLiteral("fls/mid.tpl"), "{LINK}");
        const TTorrentRecipe A = Named("a"), B = Named("b");
        TfrmKTZ W(Platform, {Make("a.torrent", A), Make("b.torrent", B)});
        W.SetExportNameQuestion([](QWidget*) { return QStringLiteral("n"); });
        W.show();
        QVERIFY(QTest::qWaitForWindowActive(&W));
        SelectRow(W, 1);
        W.VST->setCurrentIndex(W.VSTModel->index(1, 0));  // the file name's cell is current
        QWidget* Target = Focus == u"list" ? static_cast<QWidget*>(W.VST) : W.chkAuto;
        Target->setFocus();
        QCOMPARE(QApplication::focusWidget(), Target);

        bool AboutShown = false;
        if (Does == u"about")
            QTimer::singleShot(0, [&] {
                auto* About = dynamic_cast<TAboutBox*>(QApplication::activeModalWidget());
                AboutShown = About != nullptr;
                if (About) About->OKButtonClick();
            });
        QTest::keyClick(Target, Qt::Key(Key), Qt::KeyboardModifiers(Modifiers));
        const bool MenuShown = W.pmVST->isVisible();
        W.pmVST->hide();

        QCOMPARE(Platform.OpenFilters.size(), Does == u"open" ? 1 : 0);
        QCOMPARE(W.Entries().size(), Does == u"clear" ? 0 : 2);
        QCOMPARE(AboutShown, Does == u"about");
        QCOMPARE(Platform.Copied, Does == u"copy" ? QStringList({ExpectedLink(B)}) : QStringList());
        QCOMPARE(Platform.OpenedLinks, Does == u"run" ? QStringList({ExpectedLink(B)}) : QStringList());
        QStringList Saved;
        if (Does == u"save list") Saved << QString::fromUtf8(SaveDialogFilter);
        if (Does == u"save page") Saved << QStringLiteral("HTML файл (.html)|*.html");
        QCOMPARE(Platform.SaveFilters, Saved);
        QCOMPARE(W.isVisible(), Does != u"exit");
        QCOMPARE(Platform.SettingWrites, Does == u"exit" ? 2 : 0);  // AutoStart and FullLink, on closing
        QCOMPARE(MenuShown, Does == u"menu");
        QVERIFY(Platform.Errors.isEmpty());
    }

    // The menu items show their keys, as the tool tips do.
    void menuShowsShortcuts()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        QCOMPARE(W.mmCopy->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(W.mmAsList->shortcut(), QKeySequence(QKeySequence::Save));
        QCOMPARE(W.mmAsHTML->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        QCOMPARE(W.mmRun->shortcut(), QKeySequence(Qt::Key_Return));
        QCOMPARE(W.N2->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(W.mmCopy->text(), QStringLiteral("Копировать выделенное"));
        QCOMPARE(W.btnRun->toolTip(), QStringLiteral("Запустить (Return)"));
    }

    // With the desktop's clipboard: Ctrl+C in the list puts the entry's link there,
    // not the text of the current cell.
    void copyKeyPutsTheLinkOnTheClipboard()
    {
        TQtPlatform Platform;
        const TTorrentRecipe A = Named("a");
        TfrmKTZ W(Platform, {Make("a.torrent", A)});
        W.show();
        QVERIFY(QTest::qWaitForWindowActive(&W));
        SelectRow(W, 0);
        W.VST->setFocus();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(W.VST, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), ExpectedLink(A));
    }

    // When the desktop reports that a link found no program, the status bar says so
    // for a few seconds; Run itself has long returned.
    void linkWithoutProgram_data()
    {
        QTest::addColumn<QString>("Comment");
        QTest::addColumn<bool>("ByRun");
        QTest::addColumn<bool>("TooLong");  // what the desktop says: too long, else no program
        QTest::addColumn<QString>("Note");
        QTest::newRow("Run") << QString() << true << false << "Нет программы для магнитных ссылок";
        QTest::newRow("comment link") << "https://example.org/" << false << false
                                      << "Ссылку не открыть: нет программы для неё";
        QTest::newRow("Run with a link too long to hand over")
            << QString() << true << true << "Ссылка слишком длинная для программы магнитных ссылок";
        QTest::newRow("comment link too long to hand over")
            << "https://example.org/" << false << true << "Ссылку не открыть: она слишком длинная";
    }

    void linkWithoutProgram()
    {
        QFETCH(QString, Comment);
        QFETCH(bool, ByRun);
        QFETCH(bool, TooLong);
        QFETCH(QString, Note);
        TFakePlatform Platform;
        TTorrentRecipe Recipe;
        Recipe.Comment = Comment.toStdString();
        TfrmKTZ W(Platform, {Make("a.torrent", Recipe)});
        W.show();
        QVERIFY(QTest::qWaitForWindowActive(&W));
        SelectRow(W, 0);
        W.VST->setFocus();
        QString Handed;
        Platform.OnOpenLink = [&](const QString& Link) { Handed = Link; };
        if (ByRun)
            QTest::keyClick(W.VST, Qt::Key_Return);
        else
            W.lblAnons->Click();
        QVERIFY(!Handed.isEmpty());
        QVERIFY(!W.lblNote->isVisible());
        // As the desktop does once xdg-open has ended, or at once for a link too long.
        Platform.LinkFailed(Handed, TooLong ? TPlatform::TLinkFailure::TooLong : TPlatform::TLinkFailure::NoProgram);
        QCOMPARE(W.lblNote->text(), Note);
        QVERIFY(W.lblNote->isVisible());
        QVERIFY(W.pnText->isVisible() && W.lblStatus->isVisible());  // beside the panes, not over them
        // Cut when the bar is short of room: however long, a note never widens the window.
        QCOMPARE(W.width(), 819);
        const int WithNote = W.minimumSizeHint().width();
        W.ShowStatusNote(QStringLiteral("."));
        QCOMPARE(W.minimumSizeHint().width(), WithNote);
        QVERIFY(Platform.Errors.isEmpty());  // no box in the way
        W.ShowStatusNote(QStringLiteral("short"), 30);
        QTRY_VERIFY(!W.lblNote->isVisible());
    }

    // WCAG contrast of the two coloured labels on the window colour, with the palette
    // given before the window is built and changed while it is open.
    void readableColours_data()
    {
        QTest::addColumn<QColor>("Window");
        QTest::addColumn<QColor>("Link");
        QTest::addColumn<bool>("Light");
        QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << QColor(0x00, 0x00, 0xff) << true;
        QTest::newRow("white") << QColor(Qt::white) << QColor(0x00, 0x66, 0xcc) << true;
        QTest::newRow("Adwaita dark") << QColor(0x35, 0x35, 0x35) << QColor(0x2a, 0x82, 0xda) << false;
        QTest::newRow("dark, default blue link") << QColor(0x20, 0x20, 0x20) << QColor(0x00, 0x00, 0xff) << false;
        QTest::newRow("black") << QColor(Qt::black) << QColor(0x00, 0x00, 0x80) << false;
        QTest::newRow("mid grey") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0xff) << false;
    }

    void readableColours()
    {
        QFETCH(QColor, Window);
        QFETCH(QColor, Link);
        QFETCH(bool, Light);
        QPalette Palette = QApplication::palette();
        Palette.setColor(QPalette::Window, Window);
        Palette.setColor(QPalette::Link, Link);
        Palette.setColor(QPalette::LinkVisited, Link.darker(130));
        auto Check = [&](TfrmKTZ& W) {
            const QColor Shown = W.pnAnons->palette().color(QPalette::Window);
            QCOMPARE(Shown, Window);
            const QColor Name = W.lblName->palette().color(W.lblName->foregroundRole());
            QVERIFY2(ContrastRatio(Name, Shown) >= MinTextContrast, qPrintable(Name.name()));
            if (Light) QCOMPARE(Name, QColor(0, 0, 0x80));
            for (const QPalette::ColorRole Role : {QPalette::Link, QPalette::LinkVisited}) {
                const QColor Comment = W.lblAnons->palette().color(Role);
                QVERIFY2(ContrastRatio(Comment, Shown) >= MinTextContrast, qPrintable(Comment.name()));
            }
        };
        {
            const QPalette Desktop = QApplication::palette();
            QApplication::setPalette(Palette);
            TFakePlatform Platform;
            TfrmKTZ W(Platform, {});
            Check(W);
            QApplication::setPalette(Desktop);
        }
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        W.setPalette(Palette);
        Check(W);
    }

    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("A");
        QTest::addColumn<QColor>("B");
        QTest::addColumn<double>("Ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("the same") << QColor(0x35, 0x35, 0x35) << QColor(0x35, 0x35, 0x35) << 1.0;
        QTest::newRow("#777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("navy on white, either order") << QColor(Qt::white) << QColor(0, 0, 0x80) << 16.0;
        QTest::newRow("navy on dark grey") << QColor(0, 0, 0x80) << QColor(0x35, 0x35, 0x35) << 1.3;
    }

    void contrastRatio()
    {
        QFETCH(QColor, A);
        QFETCH(QColor, B);
        QFETCH(double, Ratio);
        QVERIFY2(qAbs(ContrastRatio(A, B) - Ratio) < 0.05, qPrintable(QString::number(ContrastRatio(A, B))));
    }

    // A larger desktop font grows the fixed measures: no text is cut and the details
    // keep their order from top to bottom.
    void largerFonts_data()
    {
        QTest::addColumn<int>("Points");
        QTest::newRow("8 pt") << 8;
        QTest::newRow("11 pt") << 11;
        QTest::newRow("14 pt") << 14;
        QTest::newRow("6 pt is taken as 8") << 6;
    }

    void largerFonts()
    {
        QFETCH(int, Points);
        const QFont Saved = QApplication::font();
        QFont Font = Saved;
        Font.setPointSize(Points);
        QApplication::setFont(Font);
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        QApplication::setFont(Saved);
        QCOMPARE(W.font().pointSize(), std::max(8, Points));
        auto Fits = [](QWidget* Widget, const QString& Text, int Extra) {
            const QFontMetrics Metrics(Widget->font());
            QVERIFY2(Widget->height() >= Metrics.height(), qPrintable(Widget->objectName()));
            QVERIFY2(Widget->width() >= Metrics.horizontalAdvance(Text) + Extra, qPrintable(Widget->objectName()));
        };
        Fits(W.chkAuto, W.chkAuto->text(), 16);
        Fits(W.btnRun, W.btnRun->text(), 8);
        Fits(W.edtURI, QStringLiteral("Mg"), 0);
        Fits(W.lblStatus, QStringLiteral("Работаем..."), 0);
        QVERIFY(W.chkAuto->geometry().right() < W.pnAction->width());
        QVERIFY(W.btnRun->geometry().bottom() < W.pnAction->height());
        QVERIFY(W.btnRun->geometry().top() > W.chkAuto->geometry().bottom());
        int Top = -1;
        for (QWidget* Line :
             {static_cast<QWidget*>(W.lblName), static_cast<QWidget*>(W.lblTitle), static_cast<QWidget*>(W.edtURI),
              static_cast<QWidget*>(W.lblSize), static_cast<QWidget*>(W.lblCount), static_cast<QWidget*>(W.lblPieces),
              static_cast<QWidget*>(W.lblPieceLen), static_cast<QWidget*>(W.lblAnons)}) {
            QVERIFY2(Line->geometry().top() > Top, qPrintable(Line->objectName()));
            QVERIFY2(Line->height() >= Line->fontMetrics().height(), qPrintable(Line->objectName()));
            QVERIFY2(Line->geometry().bottom() < W.pnAnons->height(), qPrintable(Line->objectName()));
            Top = Line->geometry().bottom();
        }
        if (Points <= 8) {
            QCOMPARE(W.pnBottom->height(), 164);
            QCOMPARE(W.btnRun->size(), QSize(75, 25));
            QCOMPARE(W.btnRun->y(), 104);
        }
    }

    void settingRead_data()
    {
        QTest::addColumn<QByteArray>("File");
        QTest::addColumn<bool>("Checked");
        QTest::newRow("1") << QByteArray("[USER]\r\nAutoStart=1\r\n") << true;
        QTest::newRow("0") << QByteArray("[USER]\r\nAutoStart=0\r\n") << false;
        QTest::newRow("2") << QByteArray("[USER]\r\nAutoStart=2\r\n") << true;
        QTest::newRow("0x1") << QByteArray("[USER]\r\nAutoStart=0x1\r\n") << true;
        QTest::newRow("0X1f") << QByteArray("[USER]\r\nAutoStart=0X1f\r\n") << true;
        QTest::newRow("0x0") << QByteArray("[USER]\r\nAutoStart=0x0\r\n") << false;
        QTest::newRow("-1") << QByteArray("[USER]\r\nAutoStart=-1\r\n") << true;
        QTest::newRow("yes") << QByteArray("[USER]\r\nAutoStart=yes\r\n") << false;
        QTest::newRow("nothing") << QByteArray("[USER]\r\nAutoStart=\r\n") << false;
        QTest::newRow("other case") << QByteArray("[user]\nautostart = 1\n") << true;
        QTest::newRow("other section") << QByteArray("[OTHER]\r\nAutoStart=1\r\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }

    void settingRead()
    {
        QFETCH(QByteArray, File);
        QFETCH(bool, Checked);
        TFakePlatform Platform;
        WriteText(Platform.SettingsFile(), File);
        TfrmKTZ W(Platform, {});
        QCOMPARE(W.chkAuto->isChecked(), Checked);
        QVERIFY(!W.chkFull->isChecked());

        // "FullLink" beside it follows the same rule.
        WriteText(Platform.SettingsFile(),
                  QString::fromUtf8(File)
                      .replace(QStringLiteral("AutoStart"), QStringLiteral("FullLink"), Qt::CaseInsensitive)
                      .toUtf8());
        TfrmKTZ Full(Platform, {});
        QCOMPARE(Full.chkFull->isChecked(), Checked);
        QVERIFY(!Full.chkAuto->isChecked());
    }

    void settingMissingFileStartsUnchecked()
    {
        TFakePlatform Platform;
        QVERIFY(!QFile::exists(Platform.SettingsFile()));
        TfrmKTZ W(Platform, {});
        QVERIFY(!W.chkAuto->isChecked());  // although the resource has it checked
        QCOMPARE(W.ProgramFolder(), Platform.Folder);
        QCOMPARE(W.SettingsFileName(), Platform.SettingsFile());
    }

    void settingWrittenOnClose()
    {
        TFakePlatform Platform;
        {
            TfrmKTZ W(Platform, {});
            W.show();
            W.chkAuto->setChecked(true);
            W.close();  // the close box
        }
        QCOMPARE(ReadAll(Platform.SettingsFile()), QStringLiteral("[USER]\r\nAutoStart=1\r\nFullLink=0\r\n"));

        // Read back as checked; written "1" whatever number stood there; the rest of
        // the file stays as it was.
        WriteText(Platform.SettingsFile(), "; settings\n[Other]\nKey=Value\n[user]\nautostart=2\nMore=x\n");
        {
            TfrmKTZ W(Platform, {});
            QVERIFY(W.chkAuto->isChecked());
            W.show();
            W.N2->trigger();  // Выход
            QVERIFY(!W.isVisible());
        }
        QCOMPARE(ReadAll(Platform.SettingsFile()),
                 QStringLiteral("; settings\n[Other]\nKey=Value\n[user]\nautostart=1\nMore=x\nFullLink=0\n"));

        {
            TfrmKTZ W(Platform, {});
            W.chkAuto->setChecked(false);
            W.chkFull->setChecked(true);
            W.close();
        }
        QVERIFY(ReadAll(Platform.SettingsFile()).contains(QStringLiteral("autostart=0\n")));
        QVERIFY(ReadAll(Platform.SettingsFile()).contains(QStringLiteral("FullLink=1\n")));
    }

    void settingUnwritableStillCloses_data()
    {
        QTest::addColumn<bool>("FullDisk");
        QTest::newRow("no fls folder") << false;
        QTest::newRow("a full disk") << true;
    }

    void settingUnwritableStillCloses()
    {
        QFETCH(bool, FullDisk);
        TFakePlatform Platform(FullDisk);  // without the disk full: no "fls" folder
        const QByteArray Before = "; the user's settings, kept whole on a full disk\r\n[USER]\r\nAutoStart=0\r\n";
        if (FullDisk) WriteText(Platform.SettingsFile(), Before);
        TfrmKTZ W(Platform, {});
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        W.chkAuto->setChecked(true);
        {
            const TFileSizeLimit Limit(FullDisk ? 0 : RLIM_INFINITY);
            W.close();
        }
        QVERIFY(!W.isVisible());
        QCOMPARE(Platform.Errors,
                 QStringList({QStringLiteral("Unable to write to %1fls/sets.ini.").arg(Platform.Folder)}));
        if (FullDisk)
            QCOMPARE(ReadAll(Platform.SettingsFile()), QString::fromUtf8(Before));
        else
            QVERIFY(!QDir(Platform.Folder + QStringLiteral("fls")).exists());  // the folder is not made
        // The manual page quotes the box as it reads, full stop included.
        const QString Manual = ManualPageText(QStringLiteral("desktop/velmora.1"));
        if (!Manual.isEmpty())
            QVERIFY2(Manual.contains(QStringLiteral("“Unable to write to file.”")), qPrintable(Manual));
    }

    // A program folder the user may not write to, as a system-wide install: the
    // setting lives in the user's config folder, starting from the program's value.
    void settingInTheUsersConfigFolder()
    {
        QTemporaryDir Home;
        const QString Config = Home.path() + QStringLiteral("/.config");
        const QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config));
        TFakePlatform Platform;
        Platform.ReadOnlyFolders << Platform.Folder + QStringLiteral("fls");
        const QString ProgramFile = Platform.SettingsFile(), UserFile = Config + QStringLiteral("/velmora/sets.ini");
        WriteText(ProgramFile, "[USER]\r\nAutoStart=1\r\n");
        {
            TfrmKTZ W(Platform, {});
            QCOMPARE(W.SettingsFileName(), UserFile);
            QVERIFY(W.chkAuto->isChecked());  // taken over from the program folder
            W.show();
            W.close();
        }
        QCOMPARE(ReadAll(UserFile), QStringLiteral("[USER]\r\nAutoStart=1\r\nFullLink=0\r\n"));
        QCOMPARE(QFileInfo(Config + QStringLiteral("/velmora")).permissions() & 0x0077, QFile::Permissions());
        QCOMPARE(QFileInfo(Config + QStringLiteral("/velmora")).permissions() & QFile::WriteOwner, QFile::WriteOwner);
        // From now on the user's file holds the setting.
        WriteText(UserFile, "[USER]\r\nAutoStart=0\r\n");
        {
            TfrmKTZ W(Platform, {});
            QVERIFY(!W.chkAuto->isChecked());
            W.chkAuto->setChecked(true);
            W.close();
        }
        QCOMPARE(ReadAll(UserFile), QStringLiteral("[USER]\r\nAutoStart=1\r\nFullLink=0\r\n"));
        QCOMPARE(ReadAll(ProgramFile), QStringLiteral("[USER]\r\nAutoStart=1\r\n"));
        QVERIFY(Platform.Errors.isEmpty());
        qputenv("XDG_CONFIG_HOME", OldConfig);
    }

    // Neither the program folder nor the config folder can be written: the message
    // names the user's file, and the window closes all the same.
    void settingUnwritableAnywhereStillCloses()
    {
        QTemporaryDir Home;
        WriteText(Home.filePath(QStringLiteral("file")), "not a folder");
        const QString Config = Home.filePath(QStringLiteral("file/.config"));
        const QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config));
        TFakePlatform Platform;
        Platform.ReadOnlyFolders << Platform.Folder + QStringLiteral("fls");
        TfrmKTZ W(Platform, {});
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        W.close();
        qputenv("XDG_CONFIG_HOME", OldConfig);
        QVERIFY(!W.isVisible());
        QCOMPARE(Platform.Errors, QStringList({QStringLiteral("Unable to write to %1/velmora/sets.ini.").arg(Config)}));
        QVERIFY(!QFile::exists(Platform.SettingsFile()));
    }

    void drops()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        const QStringList Files = {Make("d1.torrent"), Make("d2.torrent"), Make("d3.torrent")};
        QList<QUrl> Urls = LocalUrls(Files);
        Urls.insert(1, QUrl(QStringLiteral("https://example.org/remote.torrent")));  // not a local file
        QVERIFY(Drop(&W, Urls));
        QTRY_COMPARE(Names(W), QStringList({"d1.torrent", "d2.torrent", "d3.torrent"}));

        // Over the list as well.
        QVERIFY(Drop(W.VST->viewport(), LocalUrls({Make("d4.torrent")})));
        QTRY_COMPARE(W.Entries().size(), 4);
        QCOMPARE(W.Entries()[3].FileName, QStringLiteral("d4.torrent"));

        // Nothing local, nothing taken.
        QVERIFY(!Drop(&W, {QUrl(QStringLiteral("https://example.org/x.torrent"))}));
        QVERIFY(Platform.Errors.isEmpty());
    }

    void dropWithFailingFileAndLongPath()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        // Paths arrive whole, however long.
        const QString Deep = QStringLiteral("каталог-").repeated(8) + u'/' + QString(200, u'x');
        QVERIFY(QDir(FFiles->path()).mkpath(Deep));
        const QString Long = Make(Deep + QStringLiteral("/long.torrent"));
        QVERIFY(Long.size() > 256);
        const QString Gone = Missing("gone.torrent");
        QVERIFY(Drop(W.VST->viewport(), LocalUrls({Long, Gone, Make("after.torrent")})));
        QTRY_COMPARE(Platform.Errors.size(), 1);
        WaitLoaded(W);
        QCOMPARE(Names(W), QStringList({"long.torrent", "after.torrent"}));
        QVERIFY(Platform.Errors[0].contains(Gone));

        // The window takes drops again afterwards.
        QVERIFY(Drop(&W, LocalUrls({Make("next.torrent")})));
        QTRY_COMPARE(W.Entries().size(), 3);
    }

    void handOff()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        W.OpenHandedOver({Make("h.torrent")});
        // Taken at once, loaded from the event loop.
        QCOMPARE(W.Entries().size(), 0);
        QVERIFY(W.Loading());
        WaitLoaded(W);
        QCOMPARE(Names(W), QStringList({"h.torrent"}));
        W.WMCopyData(Missing("gone.torrent"));  // never raises
        W.WMCopyData(QStringLiteral("?"));
        WaitLoaded(W);
        QCOMPARE(Platform.Errors.size(), 1);
        QVERIFY(Platform.Errors[0].startsWith(QStringLiteral("Cannot open file")));

        // A later copy's batch: one summary for its failures, its files in order.
        W.OpenHandedOver({Make("h1.torrent"), Missing("gone1.torrent"), Make("h2.torrent"), Missing("gone2.torrent"),
                          QStringLiteral("?")});
        WaitLoaded(W);
        QCOMPARE(Names(W), QStringList({"h.torrent", "h1.torrent", "h2.torrent"}));
        QCOMPARE(Platform.Errors.size(), 1);
        QCOMPARE(Platform.Summaries.size(), 1);
        QVERIFY2(Platform.Summaries[0].contains(Missing("gone1.torrent") + QStringLiteral(" — файла нет")),
                 qPrintable(Platform.Summaries[0]));

        // One text on its own loads at once: it waits for no "?".
        W.WMCopyData(Make("h3.torrent"));
        QTRY_COMPARE(W.Entries().size(), 4);
    }

    void nestedLoadDuringBatch()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        W.Loader()->SetMaxFilesPerSlice(1);
        const QString Later = Make("handed.torrent");
        Platform.OpenAnswers << QStringList({Make("a.torrent"), Make("b.torrent")});
        // Arrives while the batch loads: it waits for its turn.
        QTimer::singleShot(0, &W, [&] { W.OpenHandedOver({Later}); });
        W.btnOpen->trigger();
        WaitLoaded(W);
        QCOMPARE(Names(W), QStringList({"a.torrent", "b.torrent", "handed.torrent"}));
        QCOMPARE(W.lblStatus->text(), QStringLiteral("Ждём..."));
    }

    void clearDuringBatch()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {Make("old1.torrent"), Make("old2.torrent")});
        W.Loader()->SetMaxFilesPerSlice(1);
        SelectRow(W, 0);
        Platform.OpenAnswers << QStringList({Make("a.torrent"), Make("b.torrent")});
        QTimer::singleShot(0, &W, [&] { W.btnClear->trigger(); });
        W.btnOpen->trigger();
        WaitLoaded(W);
        QCOMPARE(Names(W).mid(Names(W).size() - 1), QStringList({"b.torrent"}));
        SelectRow(W, int(W.Entries().size()) - 1);
        QCOMPARE(W.lblName->text(), QStringLiteral("b.torrent"));
    }

    void closeDuringBatch()
    {
        TFakePlatform Platform;
        WriteText(Platform.SettingsFile(), "[USER]\r\nAutoStart=1\r\n");
        TfrmKTZ W(Platform, {});
        W.show();
        Platform.OpenAnswers << QStringList({Make("a.torrent"), Make("b.torrent"), Make("c.torrent")});
        // The user closes the window once the first link has gone to the desktop.
        Platform.OnOpenLink = [&](const QString&) { W.close(); };
        W.btnOpen->trigger();
        WaitLoaded(W);
        QVERIFY(!W.isVisible());
        QCOMPARE(Names(W), QStringList({"a.torrent"}));
        QCOMPARE(Platform.OpenedLinks.size(), 1);
        QCOMPARE(Platform.SettingWrites, 2);
        QCOMPARE(W.lblStatus->text(), QStringLiteral("Ждём..."));
    }

    void windowDestroyedDuringBatch()
    {
        TFakePlatform Platform;
        QPointer<TfrmKTZ> W = new TfrmKTZ(Platform, {});
        W->Loader()->SetMaxFilesPerSlice(1);
        Platform.OpenAnswers << QStringList({Make("a.torrent"), Make("b.torrent"), Make("c.torrent")});
        W->btnOpen->trigger();
        QTRY_COMPARE(W->Entries().size(), 1);
        delete W.data();
        QTest::qWait(50);
        QVERIFY(W.isNull());
        QVERIFY(Platform.Errors.isEmpty());

        // Or by what a file's auto-run does, in the middle of a slice.
        WriteText(Platform.SettingsFile(), "[USER]\r\nAutoStart=1\r\n");
        W = new TfrmKTZ(Platform, {});
        Platform.OpenAnswers << QStringList({Make("d.torrent"), Make("e.torrent")});
        Platform.OnOpenLink = [&](const QString&) { delete W.data(); };
        W->btnOpen->trigger();
        QTRY_VERIFY(W.isNull());
        QTest::qWait(50);
        QCOMPARE(Platform.OpenedLinks.size(), 1);
    }

    // A folder, however it arrives, stands for every torrent below it in name order;
    // a link to a folder is not followed, an unreadable folder is told once.
    void folders_data()
    {
        QTest::addColumn<QString>("Way");
        QTest::newRow("drop") << "drop";
        QTest::newRow("open dialog") << "open dialog";
        QTest::newRow("command line") << "command line";
        QTest::newRow("hand-off") << "hand-off";
    }

    void folders()
    {
        QFETCH(QString, Way);
        TFakePlatform Platform;
        // A point in the folder's name once made it a file that failed to open.
        const QString Root = Missing("Torrents.old");
        QVERIFY(QDir().mkpath(Root + QStringLiteral("/sub/deeper")));
        QVERIFY(QDir().mkpath(Root + QStringLiteral("/locked")));
        for (const char* Name :
             {"b.torrent", "A.TORRENT", "zz.torrent", "sub/c.torrent", "sub/deeper/d.Torrent", "locked/x.torrent"})
            QVERIFY(!Make(QStringLiteral("Torrents.old/") + QLatin1String(Name)).isEmpty());
        WriteText(Root + QStringLiteral("/note.txt"), "not a torrent");
        QVERIFY(QFile::link(Root, Root + QStringLiteral("/loop")));
        QVERIFY(QFile::link(Root + QStringLiteral("/sub"), Root + QStringLiteral("/sub.torrent")));
        // The tests may run as root, whom permissions do not stop: the folder is then
        // read as nobody.
        QVERIFY(QFile::setPermissions(FFiles->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                          QFile::ExeOther));
        QVERIFY(QFile::setPermissions(Root + QStringLiteral("/locked"), {}));
        const QString Single = Make("single.torrent");
        const bool AsNobody = ::geteuid() == 0;
        if (AsNobody) QVERIFY(::seteuid(65534) == 0);
        auto BackToRoot = qScopeGuard([&] {
            if (AsNobody) QVERIFY(::seteuid(0) == 0);
        });

        std::unique_ptr<TfrmKTZ> W;
        // The loading is over once its summary shows: the status bar says so.
        QStringList StatusWithBox;
        Platform.OnError = [&](const QString&) { StatusWithBox << W->lblStatus->text(); };
        if (Way == u"command line") {
            W = std::make_unique<TfrmKTZ>(Platform, QStringList{Single, Root});
        } else {
            W = std::make_unique<TfrmKTZ>(Platform, QStringList());
            if (Way == u"drop") QVERIFY(Drop(W.get(), LocalUrls({Single, Root})));
            if (Way == u"open dialog") {
                Platform.OpenAnswers << QStringList({Single, Root});
                W->btnOpen->trigger();
            }
            if (Way == u"hand-off") W->OpenHandedOver({Single, Root});
        }
        QTRY_COMPARE(W->Entries().size(), 6);
        WaitLoaded(*W);
        QCOMPARE(Names(*W),
                 QStringList({"single.torrent", "A.TORRENT", "b.torrent", "c.torrent", "d.Torrent", "zz.torrent"}));
        QVERIFY(Platform.Errors.isEmpty());
        QCOMPARE(Platform.Summaries.size(), 1);
        // The link to a folder that ends in ".torrent" is a file that cannot be opened.
        QCOMPARE(Platform.Summaries[0], QStringLiteral("Не добавлено файлов: 1 из 7.\nНе прочитано папок: 1.\n\n") +
                                            Root + QStringLiteral("/locked — нет прав на чтение папки\n") + Root +
                                            QStringLiteral("/sub.torrent — это папка"));
        QCOMPARE(StatusWithBox, QStringList{QStringLiteral("Ждём...")});
        QCOMPARE(W->pnCount->text(), QStringLiteral("Записей: 6"));
    }

    void batchSummaryListsTwentyFiles()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        QStringList Bad;
        for (int I = 0; I < 20; ++I)
            Bad << MakeBytes(QStringLiteral("bad%1.torrent").arg(I, 2, 10, QLatin1Char('0')), "no metainfo");
        Bad.insert(5, Make("good.torrent"));
        QVERIFY(Drop(&W, LocalUrls(Bad)));
        QTRY_COMPARE(Platform.Summaries.size(), 1);
        WaitLoaded(W);
        QCOMPARE(Names(W), QStringList({"good.torrent"}));
        QVERIFY(Platform.Errors.isEmpty());
        const QStringList Lines = Platform.Summaries[0].split(u'\n');
        QCOMPARE(Lines[0], QStringLiteral("Не добавлено файлов: 20 из 21."));
        QCOMPARE(Lines[1], QString());
        QCOMPARE(Lines[2], Bad[0] + QStringLiteral(" — не торрент-файл или файл повреждён"));
        QCOMPARE(Lines.size(), 2 + 10 + 1);
        QCOMPARE(Lines.back(), QStringLiteral("…и ещё 10 (весь список — в подробностях)."));
        // The whole list, in order, behind the box's details.
        const QStringList Details = Platform.SummaryDetails[0].split(u'\n');
        QCOMPARE(Details.size(), 20);
        QCOMPARE(Details.back(), Bad.back() + QStringLiteral(" — не торрент-файл или файл повреждён"));
    }

    void progressAndStop_data()
    {
        QTest::addColumn<bool>("Escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("the stop button") << false;
    }

    void progressAndStop()
    {
        QFETCH(bool, Escape);
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        W.show();
        QVERIFY(QTest::qWaitForWindowActive(&W));
        W.Loader()->SetMaxFilesPerSlice(1);
        W.Loader()->SetProgressDelay(0);
        QStringList Files;
        for (int I = 0; I < 1234; ++I) Files << Make(QStringLiteral("f%1.torrent").arg(I, 4, 10, QLatin1Char('0')));
        QVERIFY(!W.pnProgress->isVisible());
        Platform.OpenAnswers << Files;
        W.btnOpen->trigger();
        QTRY_VERIFY(W.pnProgress->isVisible());
        QTRY_VERIFY(W.Entries().size() >= 3);
        QCOMPARE(W.lblStatus->text(), QStringLiteral("Работаем..."));
        const QRegularExpression Count(QStringLiteral("^([0-9 ]+) из 1 234$"));
        const QRegularExpressionMatch Shown = Count.match(W.pnProgress->lblProgress->text());
        QVERIFY2(Shown.hasMatch(), qPrintable(W.pnProgress->lblProgress->text()));
        QVERIFY(W.pnProgress->pbProgress->value() < W.pnProgress->pbProgress->maximum());

        if (Escape) {
            QTest::keyClick(W.VST, Qt::Key_Escape);
        } else {
            W.pnProgress->btnStop->click();
        }
        WaitLoaded(W);
        const qsizetype Loaded = W.Entries().size();
        QVERIFY(Loaded >= 3 && Loaded < Files.size());
        QCOMPARE(Names(W), QStringList(Names(W).mid(0, Loaded)));
        QCOMPARE(W.Entries()[0].FileName, QStringLiteral("f0000.torrent"));
        QCOMPARE(W.Entries().back().FileName, QFileInfo(Files[Loaded - 1]).fileName());
        QVERIFY(!W.pnProgress->isVisible());
        QCOMPARE(W.lblStatus->text(), QStringLiteral("Ждём..."));
        QVERIFY(W.lblNote->text().startsWith(QStringLiteral("Загрузка остановлена: добавлено ")));
        QTest::qWait(50);
        QCOMPARE(W.Entries().size(), Loaded);
        QVERIFY(Platform.Errors.isEmpty() && Platform.Summaries.isEmpty());
    }

    void commandLineWithMuchToLoadShowsTheWindowFirst()
    {
        TFakePlatform Platform;
        QStringList Files;
        for (int I = 0; I < 25; ++I) Files << Make(QStringLiteral("c%1.torrent").arg(I, 2, 10, QLatin1Char('0')));
        TfrmKTZ W(Platform, Files);
        // Loaded once the window stands, from the event loop.
        QVERIFY(W.Loading());
        QCOMPARE(W.Entries().size(), 0);
        W.show();
        WaitLoaded(W);
        QCOMPARE(W.Entries().size(), 25);
        QCOMPARE(W.Entries()[24].FileName, QStringLiteral("c24.torrent"));
    }

    void severalSelected()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {Make("a.torrent"), Make("b.torrent"), Make("c.torrent"), Make("d.torrent")});
        W.show();
        QVERIFY(QTest::qWaitForWindowActive(&W));
        const QStringList All = Links(W);
        W.VST->setFocus();

        // One selected: as ever, the shown link.
        SelectRow(W, 1);
        QTest::keyClick(W.VST, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Platform.Copied, QStringList{All[1]});

        // Shift+Down twice: three entries; the details follow the current one.
        QTest::keyClick(W.VST, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(W.VST, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(W.VST->selectionModel()->selectedRows().size(), 3);
        QCOMPARE(W.lblName->text(), QStringLiteral("d.torrent"));
        QTest::keyClick(W.VST, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Platform.Copied.last(), QStringList(All.mid(1, 3)).join(u'\n'));
        W.btnRun->click();
        QCOMPARE(Platform.OpenedLinks, All.mid(1, 3));

        // Ctrl+click on the first adds it; the links stay in list order.
        const QRect First = W.VST->visualRect(W.VSTModel->index(0, 0));
        QTest::mouseClick(W.VST->viewport(), Qt::LeftButton, Qt::ControlModifier, First.center());
        QCOMPARE(W.VST->selectionModel()->selectedRows().size(), 4);
        W.mmCopy->trigger();
        QCOMPARE(Platform.Copied.last(), All.join(u'\n'));
        QCOMPARE(W.lblName->text(), QStringLiteral("a.torrent"));

        // Delete takes the selected entries out; the details stay as they are.
        SelectRow(W, 0);
        QTest::keyClick(W.VST, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(W.VST, Qt::Key_Delete);
        QCOMPARE(Names(W), QStringList({"c.torrent", "d.torrent"}));
        QCOMPARE(W.lblName->text(), QStringLiteral("b.torrent"));
        QCOMPARE(W.edtURI->text(), All[1]);
        QVERIFY(W.VST->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(W.pnCount->text(), QStringLiteral("Записей: 2"));

        // Ctrl+A and Delete empty the list; a deleted torrent may come back.
        QTest::keyClick(W.VST, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(W.VST->selectionModel()->selectedRows().size(), 2);
        QCOMPARE(W.lblName->text(), QStringLiteral("c.torrent"));
        QTest::keyClick(W.VST, Qt::Key_Delete);
        QCOMPARE(W.Entries().size(), 0);
        QCOMPARE(W.lblName->text(), QStringLiteral("c.torrent"));
        W.AddVST(Missing("c.torrent"));
        QCOMPARE(Names(W), QStringList({"c.torrent"}));
        QVERIFY(Platform.Errors.isEmpty());
    }

    void deleteScatteredRows()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        QStringList Files;
        for (int I = 0; I < 300; ++I) Files << Make(QStringLiteral("s%1.torrent").arg(I, 3, 10, QLatin1Char('0')));
        W.OpenHandedOver(Files);
        WaitLoaded(W);
        QItemSelection Every;
        for (int Row = 0; Row < 300; Row += 2) Every.select(W.VSTModel->index(Row, 0), W.VSTModel->index(Row, 1));
        W.VST->selectionModel()->select(Every, QItemSelectionModel::ClearAndSelect);
        W.mmDelete->trigger();
        QCOMPARE(W.Entries().size(), 150);
        QCOMPARE(W.VSTModel->rowCount(), 150);
        QCOMPARE(W.Entries()[0].FileName, QStringLiteral("s001.torrent"));
        QCOMPARE(W.Entries()[149].FileName, QStringLiteral("s299.torrent"));
        // The list still knows where each torrent stands.
        W.AddVST(Files[299]);
        QCOMPARE(W.VST->selectionModel()->selectedRows()[0].row(), 149);
    }

    // Above twenty links in one batch, auto-run asks once before handing them over.
    void autoRunAsksForManyLinks_data()
    {
        QTest::addColumn<int>("Files");
        QTest::addColumn<QList<bool>>("Answers");
        QTest::addColumn<int>("Questions");
        QTest::addColumn<int>("Opened");
        QTest::newRow("20: no question") << 20 << QList<bool>() << 0 << 20;
        QTest::newRow("21, yes") << 21 << QList<bool>{true} << 1 << 21;
        QTest::newRow("21, no") << 21 << QList<bool>{false} << 1 << 0;
    }

    void autoRunAsksForManyLinks()
    {
        QFETCH(int, Files);
        QFETCH(QList<bool>, Answers);
        QFETCH(int, Questions);
        QFETCH(int, Opened);
        TFakePlatform Platform;
        WriteText(Platform.SettingsFile(), "[USER]\r\nAutoStart=1\r\n");
        TfrmKTZ W(Platform, {});
        QStringList Paths;
        for (int I = 0; I < Files; ++I) Paths << Make(QStringLiteral("r%1.torrent").arg(I, 2, 10, QLatin1Char('0')));
        Platform.Answers = Answers;
        QVERIFY(Drop(&W, LocalUrls(Paths)));
        QTRY_COMPARE(W.Entries().size(), Files);
        WaitLoaded(W);
        QCOMPARE(W.Entries().size(), Files);
        QCOMPARE(Platform.Questions.size(), Questions);
        if (Questions)
            QCOMPARE(Platform.Questions[0], QStringLiteral("Файлов в загрузке: 21. Передать все их ссылки программе "
                                                           "для магнитных ссылок?"));
        QCOMPARE(Platform.OpenedLinks, Links(W).mid(0, Opened));

        // The next batch asks again, and the answer was for that batch only.
        Platform.OpenedLinks.clear();
        W.AddVST(Make("alone.torrent"));
        QCOMPARE(Platform.OpenedLinks.size(), 1);

        // Run with more than twenty entries selected asks too.
        Platform.OpenedLinks.clear();
        W.VST->selectAll();
        Platform.Answers = {false};
        W.btnRunClick();
        QCOMPARE(Platform.OpenedLinks.size(), Files + 1 > 20 ? 0 : Files + 1);
        QCOMPARE(Platform.Questions.size(), Questions + (Files + 1 > 20 ? 1 : 0));
    }

    // The openers run a few at a time, in the order given.
    void openerQueue()
    {
        const QString Log = Missing("opened.log");
        const QString Opener = Missing("opener.sh");
        WriteText(Opener,
                  QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\nsleep 0.2\n[ \"$1\" != bad ]\n").arg(Log).toUtf8());
        QVERIFY(QFile::setPermissions(Opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QStringList Failed;
        TOpenerQueue Queue(Opener, [&](const QString& Link, TOpenerQueue::TFailure) { Failed << Link; });
        QStringList Given;
        for (int I = 0; I < 10; ++I) Given << (I == 4 ? QStringLiteral("bad") : QStringLiteral("magnet:%1").arg(I));
        int Most = 0;
        for (const QString& Link : Given) {
            Queue.Open(Link);
            Most = std::max(Most, Queue.Running());
        }
        QCOMPARE(Queue.Running(), TOpenerQueue::DefaultMaxRunning);
        QCOMPARE(Queue.Waiting(), Given.size() - TOpenerQueue::DefaultMaxRunning);
        QTRY_COMPARE_WITH_TIMEOUT(Queue.Started().size(), Given.size(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(Queue.Running(), 0, 30000);
        QCOMPARE(Queue.Started(), Given);
        QCOMPARE(Queue.MostRunning(), TOpenerQueue::DefaultMaxRunning);
        QCOMPARE(Failed, QStringList{QStringLiteral("bad")});
        QCOMPARE(QString::fromUtf8(ReadAll(Log).toUtf8()).split(u'\n', Qt::SkipEmptyParts).size(), Given.size());

        // One that runs on (waiting for the program it started) gives its place up.
        TOpenerQueue Stuck(QStringLiteral("sleep"), {});
        Stuck.SetMaxRunning(1);
        Stuck.SetSlotTimeout(100);
        Stuck.Open(QStringLiteral("5"));
        Stuck.Open(QStringLiteral("6"));
        QCOMPARE(Stuck.Started(), QStringList{QStringLiteral("5")});
        QTRY_COMPARE(Stuck.Started(), (QStringList{QStringLiteral("5"), QStringLiteral("6")}));
    }

    void untrustedMarkupIsPlainText()
    {
        TFakePlatform Platform;
        TTorrentRecipe Recipe;
        Recipe.Name = "<b>bold</b><img src=\"x.png\">";
        Recipe.Comment = "<a href=\"file:///etc/passwd\">click</a>";
        Recipe.Encoding = "<i>enc</i>";
        TfrmKTZ W(Platform, {Make("<img src=x>name.torrent", Recipe)});
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        SelectRow(W, 0);
        QCOMPARE(W.lblName->text(), QStringLiteral("<img src=x>name.torrent"));
        QCOMPARE(W.lblTitle->text(), QStringLiteral("Название: <b>bold</b><img src=\"x.png\">"));
        QCOMPARE(W.lblAnons->text(), QString::fromStdString(Recipe.Comment));
        QCOMPARE(W.pnText->text(), QStringLiteral("<i>enc</i>"));
        for (QLabel* Label : {W.lblName, W.lblTitle, static_cast<QLabel*>(W.lblAnons), W.pnText})
            QCOMPARE(Label->textFormat(), Qt::PlainText);
        QTest::mouseClick(W.lblAnons, Qt::LeftButton);
        QVERIFY(Platform.OpenedLinks.isEmpty());
    }

    void textsThatCouldDisguiseThemselves()
    {
        // A right-to-left override would list "invoice<RLO>fdp.exe.torrent" as
        // "invoice_exe.pdf.torrent", and a comment link as another address.
        TFakePlatform Platform;
        TTorrentRecipe Recipe;
        Recipe.Name =
            "Title \xE2\x80\xAE"
            "fdp.exe \x1B[31m";
        Recipe.Comment =
            "http://example.com/\xE2\x80\xAE"
            "evil.com";
        Recipe.Encoding = "UTF\xE2\x80\x8B-8";
        TfrmKTZ W(Platform, {Make(QStringLiteral("invoice\u202Efdp.exe.torrent"), Recipe)});
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        QCOMPARE(W.VSTModel->data(W.VSTModel->index(0, 0), Qt::DisplayRole).toString(),
                 QStringLiteral("invoice<U+202E>fdp.exe.torrent"));
        SelectRow(W, 0);
        QCOMPARE(W.lblName->text(), QStringLiteral("invoice<U+202E>fdp.exe.torrent"));
        QCOMPARE(W.lblTitle->text(), QStringLiteral("Название: Title <U+202E>fdp.exe <U+001B>[31m"));
        QCOMPARE(W.lblAnons->text(), QStringLiteral("http://example.com/<U+202E>evil.com"));
        QCOMPARE(W.pnText->text(), QStringLiteral("UTF<U+200B>-8"));
        // The entry keeps what the file holds; a click opens the comment as stored.
        QCOMPARE(W.Entries().front().FileName, QStringLiteral("invoice\u202Efdp.exe.torrent"));
        QTest::mouseClick(W.lblAnons, Qt::LeftButton);
        QCOMPARE(Platform.OpenedLinks, QStringList{QStringLiteral("http://example.com/\u202Eevil.com")});

        // The boxes too: a refused file and one that cannot be opened.
        const QString Refused = MakeBytes(QStringLiteral("invoice\u202Etnerrot.fdp"), "no metainfo");
        const QString Gone = Missing(QStringLiteral("gone\u202Etnerrot.fdp"));
        Platform.OpenAnswers << QStringList{Refused} << QStringList{Gone};
        W.btnOpen->trigger();
        WaitLoaded(W);
        W.btnOpen->trigger();
        WaitLoaded(W);
        QCOMPARE(Platform.Errors.size(), 2);
        QVERIFY2(Platform.Errors[0].startsWith(
                     QStringLiteral("Файл \"%1\" не добавлен")
                         .arg(QString(Refused).replace(QChar(0x202E), QStringLiteral("<U+202E>")))),
                 qPrintable(Platform.Errors[0]));
        QVERIFY2(
            Platform.Errors[1].startsWith(QStringLiteral("Cannot open file \"%1\"")
                                              .arg(QString(Gone).replace(QChar(0x202E), QStringLiteral("<U+202E>")))),
            qPrintable(Platform.Errors[1]));
    }

    // Which comments a click opens, and the host that the tool tip names for a web
    // address: in full, however the label cuts the address.
    void commentLink_data()
    {
        QTest::addColumn<QString>("Comment");
        QTest::addColumn<bool>("Opens");
        QTest::addColumn<QString>("Host");  // named in the tool tip; none for no web address
        QTest::newRow("https") << QStringLiteral("https://example.org/t/1") << true << "example.org";
        QTest::newRow("http") << QStringLiteral("http://example.org/") << true << "example.org";
        QTest::newRow("ftp") << QStringLiteral("ftp://files.example.org/pub") << true << "files.example.org";
        QTest::newRow("upper case") << QStringLiteral("HTTPS://EXAMPLE.ORG/") << true << "example.org";
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false << "";
        QTest::newRow("local path") << QStringLiteral("/usr/bin/xterm") << false << "";
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false << "";
        QTest::newRow("magnet") << QStringLiteral("magnet:?xt=urn:btih:00") << false << "";
        QTest::newRow("program") << QStringLiteral("xterm") << false << "";
        QTest::newRow("plain words") << QStringLiteral("Ripped by someone") << false << "";
        QTest::newRow("empty") << QString() << false << "";
        QTest::newRow("user name that hides the host")
            << QStringLiteral("https://trusted.example%2F") + QString(4000, u'a') + QStringLiteral("@evil.example/")
            << false << "evil.example";
        QTest::newRow("user name that reads as a host")
            << QStringLiteral("https://trusted.example@evil.example/") << false << "evil.example";
        QTest::newRow("user and password")
            << QStringLiteral("ftp://me:secret@files.example.org/") << false << "files.example.org";
        const QString Long = QString(60, u'a') + u'.' + QString(60, u'b');
        QTest::newRow("host longer than the label")
            << QStringLiteral("https://trusted.example.") + Long + QStringLiteral(".evil.example/") << true
            << QStringLiteral("trusted.example.") + Long + QStringLiteral(".evil.example");
    }

    void commentLink()
    {
        QFETCH(QString, Comment);
        QFETCH(bool, Opens);
        QFETCH(QString, Host);
        TFakePlatform Platform;
        TTorrentRecipe Recipe;
        Recipe.Comment = Comment.toStdString();
        TfrmKTZ W(Platform, {Make("c.torrent", Recipe)});
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        SelectRow(W, 0);
        QTest::mouseClick(W.lblAnons, Qt::LeftButton);
        QCOMPARE(Platform.OpenedLinks, Opens ? QStringList({Comment}) : QStringList());
        QCOMPARE(W.lblAnons->Visited(), Opens);

        // The tool tip's first paragraph, without the places it may break.
        const QString Tip = W.lblAnons->ToolTipText().remove(QChar(0x200B));
        const QString First = Tip.left(Tip.indexOf(QStringLiteral("</p>")) + 4);
        if (Host.isEmpty())
            QVERIFY2(!Tip.contains(QStringLiteral("сайт")), qPrintable(Tip));
        else if (Opens)
            QCOMPARE(First, QStringLiteral("<p>Ссылка ведёт на сайт ") + Host + QStringLiteral("</p>"));
        else
            QCOMPARE(First, QStringLiteral("<p>Не открывается: начало адреса до «@» — имя пользователя, а не сайт; "
                                           "сайт — ") +
                                Host + QStringLiteral("</p>"));
    }

    void initialCommentCaptionOpensNothing()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        W.lblAnons->Click();
        QVERIFY(Platform.OpenedLinks.isEmpty());
    }

    // Texts of megabytes: no widget is given more than can show, so none widens the
    // window or stalls (or breaks) its text layout; Run, Copy and the exports still
    // take the whole link, the one made when the file was loaded.
    void longTexts_data()
    {
        QTest::addColumn<QByteArray>("Name");
        QTest::addColumn<QByteArray>("Comment");
        QTest::addColumn<QByteArray>("Announce");
        QTest::addColumn<int>("Trackers");       // in the announce list besides
        QTest::addColumn<QString>("FullLinks");  // "never", "before loading", "after loading"
        QTest::newRow("5,000-character name, 20 MB comment")
            << QByteArray(5000, 'N') << QByteArray(20 << 20, 'c') + "\nsecond line" << QByteArray("http://t.example/")
            << 0 << "never";
        const QByteArray Cyrillic = QByteArray("\xD1\x8F").repeated(1 << 19);  // 1 MB of "я"
        QTest::newRow("1 MB non-ASCII tracker, full links ticked before loading")
            << QByteArray("n") << QByteArray() << "http://t.example/" + Cyrillic << 0 << "before loading";
        QTest::newRow("1 MB non-ASCII tracker, full links ticked after loading")
            << QByteArray("n") << QByteArray() << "http://t.example/" + Cyrillic << 0 << "after loading";
        QTest::newRow("2,000 trackers and a long name, full links")
            << QByteArray("\xD1\x8F").repeated(200) << QByteArray() << QByteArray("http://t.example/") << 2000
            << "before loading";
    }

    void longTexts()
    {
        QFETCH(QByteArray, Name);
        QFETCH(QByteArray, Comment);
        QFETCH(QByteArray, Announce);
        QFETCH(int, Trackers);
        QFETCH(QString, FullLinks);
        TFakePlatform Platform;
        TTorrentRecipe Recipe;
        Recipe.Name = Name.toStdString();
        Recipe.Comment = Comment.toStdString();
        Recipe.Announce = Announce.toStdString();
        for (int Tracker = 0; Tracker < Trackers; ++Tracker)
            Recipe.Trackers.push_back(
                QStringLiteral("udp://tracker%1.example.org:6969/announce").arg(Tracker).toStdString());
        WriteText(Platform.SettingsFile(),
                  FullLinks == u"before loading" ? "[USER]\r\nFullLink=1\r\n" : "[USER]\r\nFullLink=0\r\n");
        TfrmKTZ W(Platform, {Make("long.torrent", Recipe)});
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        SelectRow(W, 0);
        if (FullLinks == u"after loading") W.chkFull->setChecked(true);
        W.AddVST(Make("small.torrent"));  // a later load, and a repaint of the list
        W.repaint();                      // megabytes paint like a short text

        QVERIFY(W.minimumSizeHint().width() < 819);
        QCOMPARE(W.width(), 819);
        QCOMPARE(W.lblAnons->text().size(), qsizetype(Comment.size()));
        for (int Column = 0; Column < 2; ++Column) {
            const QString Cell = W.VSTModel->index(0, Column).data().toString();
            QVERIFY2(Cell.size() <= MaxShownLength, qPrintable(QString::number(Cell.size())));
        }
        QVERIFY(W.edtURI->text().size() <= MaxShownLength);
        for (QLabel* Label : W.findChildren<QLabel*>()) {
            if (const auto* Detail = dynamic_cast<TDetailLabel*>(Label)) QVERIFY(Detail->ToolTipText().size() < 3000);
            QVERIFY(Label->toolTip().size() < 3000);
        }

        const TTorrentEntry& Entry = W.Entries().front();
        const QString& Whole = Entry.LinkInUse(W.FullLinks());
        QVERIFY(Whole.startsWith(ExpectedLink(Recipe)));
        QVERIFY(Whole.startsWith(W.edtURI->text().chopped(1)));
        if (FullLinks != u"never") QVERIFY(Whole.size() > (Trackers > 0 ? Trackers * 40 : (3 << 20)));
        W.btnRun->click();
        W.mmCopy->trigger();
        QCOMPARE(Platform.OpenedLinks, QStringList{Whole});
        QCOMPARE(Platform.Copied, QStringList{Whole});
        // Made once, when the file was loaded: what Copy took is that very text.
        QCOMPARE(Platform.Copied.front().constData(), Whole.constData());
        const QString ListFile = FFiles->filePath("links.txt");
        Platform.SaveAnswers << ListFile;
        W.mmAsListClick();
        QVERIFY(ReadAll(ListFile).startsWith(Whole + QStringLiteral("\r\n")));

        // Copying from the field itself takes what its selection stands for in the
        // whole link, the "…" standing for the rest: by the keys and by its menu.
        QClipboard* Clipboard = QGuiApplication::clipboard();
        W.activateWindow();
        W.edtURI->setFocus();
        auto CopyByKeys = [&](int Start, int Length) {
            Clipboard->clear();
            if (Length < 0)
                QTest::keyClick(W.edtURI, Qt::Key_A, Qt::ControlModifier);
            else
                W.edtURI->setSelection(Start, Length);
            QTest::keyClick(W.edtURI, Qt::Key_C, Qt::ControlModifier);
            return Clipboard->text();
        };
        const int Shown = int(W.edtURI->text().size());
        QCOMPARE(CopyByKeys(0, -1), Whole);
        QCOMPARE(CopyByKeys(0, 20), Whole.left(20));
        QCOMPARE(CopyByKeys(30, Shown - 30), Whole.mid(30));
        auto FromMenu = [&](const char* Item) {
            const QPoint At = W.edtURI->rect().center();
            QContextMenuEvent Click(QContextMenuEvent::Mouse, At, W.edtURI->mapToGlobal(At));
            QCoreApplication::sendEvent(W.edtURI, &Click);
            auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(Menu);
            auto* Action = Menu->findChild<QAction*>(QLatin1String(Item));
            QVERIFY2(Action && Action->isEnabled(), Item);
            Action->trigger();
            Menu->close();
        };
        W.edtURI->deselect();
        Clipboard->clear();
        FromMenu("select-all");
        FromMenu("edit-copy");
        QCOMPARE(Clipboard->text(), Whole);
    }

    void aboutBox()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        W.show();
        QString Caption, Text, License;
        QSize Size;
        bool Default = false;
        QTimer::singleShot(0, [&] {
            auto* Box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(Box);
            auto* About = dynamic_cast<TAboutBox*>(Box);
            QVERIFY(About);
            Caption = About->windowTitle();
            Text = About->lblAbout->text();
            License = About->lblLicense->text();
            Size = About->size();
            Default = About->OKButton->isDefault();
            QVERIFY(!About->windowIcon().isNull());
            const Qt::WindowFlags Flags = About->windowFlags();
            QCOMPARE(Flags & Qt::WindowType_Mask, Qt::Dialog);
            QVERIFY(Flags & Qt::WindowCloseButtonHint);
            QVERIFY(!(Flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QTest::keyClick(About, Qt::Key_Return);  // the default button
        });
        W.btnAbout->trigger();
        QCOMPARE(Caption, QStringLiteral("О программе"));
        QCOMPARE(Text, QStringLiteral("Velmora\n\n0.9.3.19"));
        QCOMPARE(License, QStringLiteral("Распространяется по лицензии MIT"));
        QCOMPARE(Size, QSize(298, 147));
        QVERIFY(Default);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void missingEntryIsAnAssertion()
    {
        TFakePlatform Platform;
        TfrmKTZ W(Platform, {});
        QString Text;
        try {
            W.VSTGetText(nullptr, 0, Text);
            QFAIL("no assertion");
        } catch (const EAssertionFailed& E) {
            QVERIFY2(QString::fromUtf8(E.what()).startsWith(QStringLiteral("Assertion failure (_form/frm_Main, line ")),
                     E.what());
        }
        // A cell of another column keeps its text.
        TTorrentEntry Entry;
        Entry.FileName = QStringLiteral("f");
        Text = QStringLiteral("kept");
        W.VSTGetText(&Entry, 2, Text);
        QCOMPARE(Text, QStringLiteral("kept"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
