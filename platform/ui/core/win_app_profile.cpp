// The application's profile (its key and the recent-file list) and the framework's New and Open
// commands.

#include <QtGlobal>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/base/folders.h"
#include "platform/base/profile_settings.h"
#include "platform/base/text_convert.h"
#include "platform/ui/core/win_app.h"

namespace ui {
namespace {

constexpr const char* recent_section = "Recent File List";

// Keys are one-based while indexes start at zero: index 0 reads File1, index 3 reads File4.
std::string recent_key(UINT index) { return "File" + std::to_string(index + 1); }

// The profile holds UTF-8, as every file of the client; the application's texts are GBK.
std::string to_file_text(const std::string& gbk) {
    return platform::convert_text(gbk, platform::text_charset::gbk, platform::text_charset::utf8);
}
std::string from_file_text(const std::string& utf8) {
    return platform::convert_text(utf8, platform::text_charset::utf8, platform::text_charset::gbk);
}

}  // namespace

void CWinApp::OnFileNew() {}

void CWinApp::OnFileOpen() {}

void CWinApp::SetRegistryKey(const std::string& key) { m_registry_key = key; }

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    // The size is set and the list emptied before the profile opens, so after a failed open the
    // list still works for this run, starting empty.
    m_max_recent_files = nMaxMRU;
    m_recent_files.clear();
    try {
        // The profile is named after the program's file name, with the key converted to UTF-8 like
        // the entries.
        m_profile = std::make_unique<platform::profile_settings>(
            std::filesystem::path(platform::program_path()).filename().string(),
            to_file_text(m_registry_key));
    } catch (const std::exception& e) {
        // A null profile makes SaveStdProfileSettings write nothing.
        m_profile.reset();
        qCritical("The program's profile could not be opened: %s", e.what());
        return;
    }
    for (UINT i = 0; i < nMaxMRU; ++i) {
        const std::string path = m_profile->get_string(recent_section, recent_key(i), "");
        // Empty entries are skipped, so gaps close up: with File1 and File3 set and File2 empty
        // the list holds two paths.
        if (!path.empty()) {
            m_recent_files.push_back(from_file_text(path));
        }
    }
}

void CWinApp::AddToRecentFileList(const std::string& lpszPathName) {
    if (m_max_recent_files == 0 || lpszPathName.empty()) {
        return;
    }
    // Removing an equal path first keeps entries unique: [a, b, c, d] at size 4 plus c gives [c,
    // a, b, d]; then e gives [e, c, a, b], d dropping off.
    std::erase(m_recent_files, lpszPathName);
    m_recent_files.insert(m_recent_files.begin(), lpszPathName);
    if (m_recent_files.size() > m_max_recent_files) {
        m_recent_files.resize(m_max_recent_files);
    }
}

void CWinApp::SaveStdProfileSettings() {
    if (m_profile == nullptr) {
        return;
    }
    // Every slot up to the size is written, unused ones as empty strings, so older entries past
    // the current list are cleared; the first failed write ends the save.
    for (UINT i = 0; i < m_max_recent_files; ++i) {
        const std::string path = i < m_recent_files.size() ? to_file_text(m_recent_files[i]) : "";
        if (!m_profile->write_string(recent_section, recent_key(i), path)) {
            qCritical("The recent-file list could not be saved in %s", m_profile->path().c_str());
            return;
        }
    }
}

}  // namespace ui
