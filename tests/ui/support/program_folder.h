// A temporary program folder for the widget tests: its own platform root, the
// shipped language files, an empty published catalogue (with its folder
// table, so that no rebuild is due) and a media folder beside it. The current
// directory while the test runs.
#pragma once

#include "app/configuration.h"
#include "app/folders.h"
#include "app/process_flags.h"
#include "app/scan_type_list.h"
#include "browser/folder_places.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_db.h"
#include "catalogue/db/sqlite_recordset.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/chosen_folder.h"
#include "catalogue/scan/job_state.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace velloran::ui::testing {

namespace fs = std::filesystem;

// Waits for `condition` while the event loop runs; generous, as the machine
// may be loaded.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

template <typename T>
T* findTopLevel(const std::function<bool(T*)>& match = {}) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && (!match || match(t))) return t;
    }
    return nullptr;
}

class ProgramFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velloran-ui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ + "/program");
        fs::create_directories(root_ + "/media");
        setenv("VELLORAN_PLATFORM_ROOT", (root_ + "/platform").c_str(), 1);
        unsetenv("VELLORAN_SYSTEM_DIR");
        fs::copy(VELLORAN_RES_DIR "/consumer.ini", root_ + "/program/consumer.ini");
        fs::copy(VELLORAN_RES_DIR "/language.ini", root_ + "/program/language.ini");
        fs::copy(VELLORAN_RES_DIR "/language", root_ + "/program/language");
        previous_ = fs::current_path();
        fs::current_path(root_ + "/program");
        app::computeConfigurationPaths();
        app::loadBrandName();
        app::ResetScanTypeList();
        app::createWorkingFolders();
        ASSERT_TRUE(catalogue::db::ensurePublishedCatalogue());
        catalogue::publish::takeBackPublishedCatalogue();
        catalogue::db::ensureSubfolderIsEmpty();
        catalogue::publish::publishCatalogue(nullptr);
        catalogue::scan::ScanState.store(0);
        catalogue::scan::CancelFlag.store(0);
        catalogue::scan::RefreshAllFlag.store(0);
        app::UpgradeBusy.store(0);
        catalogue::scan::ChosenFolderRecord::instance().clearForTesting();
        browser::cancelFolderChooser("");  // no last path of an earlier test
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) w->close();
        }
        fs::current_path(previous_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::string media(const std::string& relative = {}) const {
        return root_ + "/media/" + relative;
    }
    void put(const std::string& relative, const std::string& bytes = "x") {
        fs::create_directories(fs::path(media(relative)).parent_path());
        std::ofstream(media(relative), std::ios::binary) << bytes;
    }
    // The first column of a query on the published catalogue.
    std::vector<std::string> published(const std::string& query) {
        catalogue::db::SqliteDb db;
        std::vector<std::string> out;
        if (db.openExisting(catalogue::db::kPublishedCatalogue) != 0) return out;
        catalogue::db::SqliteRecordset rs;
        rs.init(db, query);
        while (rs.next()) out.push_back(rs.getText(0));
        return out;
    }

    std::string root_;
    fs::path previous_;
};

}  // namespace velloran::ui::testing
