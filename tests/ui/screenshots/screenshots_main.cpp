// velloran-screenshots OUTDIR [NAME-FILTER]: renders the main sheet (each
// page of each brand) and the windows of the shot table into OUTDIR/*.png.
// scripts/screenshots runs it on a virtual X display.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/configuration.h"
#include "app/media_files_texts.h"
#include "screenshots/shots.h"
#include "shell/sheet_model.h"
#include "ui/shell/property_sheet.h"

namespace fs = std::filesystem;
using namespace velloran;

namespace {

// Runs a local event loop for ms milliseconds, so layout, paint and window-manager events are
// processed before a grab.
void settle(int ms = 150) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A program folder of one brand, made from the shipped files.
std::string makeProgramFolder(const fs::path& root, const app::BrandTraits& brand) {
    const fs::path dir = root / brand.name;
    fs::create_directories(dir / "language");
    fs::create_directories(dir / "RadioList");
    // Overwriting lets the copy succeed when the file already exists.
    for (const auto& entry : fs::directory_iterator(fs::path(VELLORAN_RES_DIR) / "language"))
        fs::copy_file(entry.path(), dir / "language" / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    // The copied language.ini is rewritten later for the extra-language sheets.
    fs::copy_file(fs::path(VELLORAN_RES_DIR) / "language.ini", dir / "language.ini",
                  fs::copy_options::overwrite_existing);
    // The brand's name is used both as this file's value and as the folder name.
    std::ofstream(dir / "consumer.ini") << "[ConsumerName]\nname=" << brand.name << "\n";
    return dir.string();
}

// A window manager decorates the windows: a top-level window with a frame
// is taken from the screen, frame and title included.
bool framed(QWidget* widget) {
    // A window is grabbed with its frame only when all of these hold: it is a window, it is not a
    // menu, it is not frameless, VELLORAN_SHOTS_FRAMED is set to something nonempty, and a window
    // manager has given it a frame larger than its geometry.
    return widget->isWindow() && !qobject_cast<QMenu*>(widget) &&
           !widget->windowFlags().testFlag(Qt::FramelessWindowHint) &&
           !qEnvironmentVariableIsEmpty("VELLORAN_SHOTS_FRAMED") &&
           widget->frameGeometry() != widget->geometry();
}

bool save(QWidget* widget, const QString& file) {
    QMenu* menu = qobject_cast<QMenu*>(widget);
    if (menu) {
        // Menus pop up at a fixed point instead of being shown like other windows.
        menu->popup(QPoint(40, 40));
    } else {
        widget->show();
        widget->raise();
        widget->activateWindow();
    }
    // Framed windows get 400 ms, so the window manager can map and decorate them before the grab.
    settle(framed(widget) ? 400 : 150);
    QPixmap picture;
    if (framed(widget)) {
        const QRect frame = widget->frameGeometry();
        // Reads the frame's rectangle from the screen, so the picture includes the title bar and
        // whatever is drawn there.
        picture =
            widget->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        // Renders the widget itself, independent of what is on screen.
        picture = widget->grab();
    }
    const bool ok = picture.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

QString brandLower(const app::BrandTraits& brand) {
    return QString::fromLatin1(brand.name).toLower();
}

// Makes `folder` the program folder in force, with its language and brand.
void enterProgramFolder(const std::string& folder) {
    // The directory change comes first, and the three loads after it run with the new folder as
    // the current directory.
    fs::current_path(folder);
    app::computeConfigurationPaths();
    app::loadBrandName();
    app::loadMediaFilesTexts();
}

// Saves every page of `sheet` as "sheet-{brand}-{page}{suffix}.png"; returns
// the number of failures.
int savePages(ui::CMyPropertySheet& sheet, const app::BrandTraits& brand, const QString& out,
              const QString& filter, const QString& suffix) {
    int failures = 0;
    // A fixed size keeps the pictures of every brand and language at the same dimensions.
    sheet.resize(780, 560);
    for (int i = 0; i < sheet.tabs()->count(); ++i) {
        const QString name =
            QStringLiteral("sheet-%1-%2%3")
                .arg(brandLower(brand),
                     QString::fromLatin1(shell::sheetPageName(sheet.pageIds()[size_t(i)])), suffix);
        // The filter is a substring match on the file name. An empty filter keeps every page.
        if (!filter.isEmpty() && !name.contains(filter)) continue;
        sheet.tabs()->setCurrentIndex(i);
        failures += !save(&sheet, out + "/" + name + ".png");
    }
    // Hidden after the last page, so it is not left on screen during the shots that follow.
    sheet.hide();
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    // Checked after QApplication is built, because it removes its own options from argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: velloran-screenshots OUTDIR [NAME-FILTER]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(out);
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/velloran-screenshots-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path root = pattern;
    // The third argument 1 replaces any value already in the environment.
    setenv("VELLORAN_PLATFORM_ROOT", (root / "platform").c_str(), 1);

    int failures = 0;
    for (app::Brand id : {app::Brand::Halmerix, app::Brand::Corvanth, app::Brand::Tavro}) {
        const app::BrandTraits& brand = *app::brandTraits(id);
        const std::string folder = makeProgramFolder(root, brand);
        // Entered before the sheet is constructed, so the sheet's title and pages load this
        // brand's texts.
        enterProgramFolder(folder);
        ui::CMyPropertySheet sheet(brand, app::languageText("PropertySheet", "Title"), {});
        failures += savePages(sheet, brand, out, filter, {});

        screenshots::ShotContext context{brand, sheet, folder};
        for (const screenshots::Shot& shot : screenshots::shots()) {
            // A shot runs only for the brands it lists.
            if (std::find(shot.brands.begin(), shot.brands.end(), id) == shot.brands.end())
                continue;
            QString name = QString::fromStdString(shot.name);
            name.replace("{brand}", brandLower(brand));
            if (!filter.isEmpty() && !name.contains(filter)) continue;
            // A null result counts as one failure and nothing is saved.
            QWidget* widget = shot.build(context);
            if (!widget) {
                std::printf("FAILED %s (not built)\n", qPrintable(name));
                ++failures;
                continue;
            }
            failures += !save(widget, out + "/" + name + ".png");
            widget->hide();
            // The sheet is a local object and is only hidden. Every other returned widget was
            // created for this shot and is deleted here.
            if (widget != &sheet) delete widget;
        }
    }
    // The sheet's pages in two other languages: one with long words, one in
    // another script.
    for (auto [number, tag] : {std::pair{"01", "de"}, std::pair{"05", "ja"}}) {
        const app::BrandTraits& brand = *app::brandTraits(app::Brand::Halmerix);
        const std::string folder = makeProgramFolder(root / tag, brand);
        // Replaces the language.ini just copied, so only the language selection remains in it.
        std::ofstream(fs::path(folder) / "language.ini")
            << "[LanguageSelection]\nLanguage=" << number << "\n";
        enterProgramFolder(folder);
        ui::CMyPropertySheet sheet(brand, app::languageText("PropertySheet", "Title"), {});
        // The suffix gives names such as "sheet-halmerix-...-de".
        failures += savePages(sheet, brand, out, filter, QStringLiteral("-") + tag);
    }

    // The error_code overloads keep cleanup failures from throwing. Leaving root first matters
    // because the current directory is inside it.
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(root, ec);
    // Any failure gives exit status 1, while bad usage gives 2.
    return failures == 0 ? 0 : 1;
}
