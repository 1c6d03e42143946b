#pragma once

// The file viewer: a downloaded file in a web view (pictures, text, PDF and Office
// documents), a sound or a movie in the app's own player, or a zip / rar archive unpacked
// into the folder beside it and browsed in a grid of icons, four to a row, whose folders
// and files open in the same screen. A file it cannot show (or play) gets the question that
// offers it to other programs; nothing ever shows the file's stored name in its place.

#include "shell/ViewViewController.h"

#include "platform/Archive.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/WebView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class ProgressHUD;
class ScrollView;
}  // namespace platform

class MediaFilePlayer;

class MVTShowFileViewController : public ViewViewController,
                                  public platform::WebViewDelegate,
                                  public platform::AlertViewDelegate {
public:
    ~MVTShowFileViewController() override;
    std::string className() const override { return "MVTShowFileViewController"; }

    static constexpr int kQuestionAlertTag = 100;
    // The alert that says loading stopped for want of memory.
    static constexpr int kMemoryAlertTag = 101;

    // The opening sequence of every opener: a viewer for `path`; archives are unpacked on
    // the next turn of the loop (after the notice, handed to `keepNotice`, has been drawn)
    // and the viewer pushed; ".7-zip" is refused; anything else opens in the web view.
    static void openFile(platform::ViewController& opener, const std::string& path, const std::string& fileNameStr,
                         const std::function<void(std::shared_ptr<platform::AlertView>)>& keepNotice);
    // The bounds of every extraction (tests lower them). The bytes are bounded further by
    // the space free on the disk of the archive's folder, as freeSpace tells it.
    static platform::ArchiveLimits& extractionLimits();
    static std::function<std::uintmax_t(const std::string& folder)>& freeSpace();
    // Space left free on the disk after the largest unpacking.
    static constexpr std::uintmax_t kSpareDiskBytes = 32u * 1024 * 1024;

    void setUnEncodingURL(const std::string& path) { unEncodingURL_ = path; }
    const std::string& unEncodingURL() const { return unEncodingURL_; }
    void setFileNameStr(const std::string& name) { fileNameStr_ = name; }
    const std::string& fileNameStr() const { return fileNameStr_; }
    void setIsDealWithTheSameNameOFFile(bool on) { isDealWithTheSameNameOFFile_ = on; }
    bool isDealWithTheSameNameOFFile() const { return isDealWithTheSameNameOFFile_; }
    std::shared_ptr<platform::WebView> fileViewDemo() const { return fileViewDemo_; }
    // The player of the sound or movie shown, while one is.
    std::shared_ptr<MediaFilePlayer> mediaPlayer() const { return mediaPlayer_; }
    std::shared_ptr<platform::ScrollView> fileShowView() const { return fileShowView_; }
    const std::vector<std::string>& fileTemp() const { return fileTemp_; }
    const std::vector<std::string>& pathArry() const { return pathArry_; }
    const std::string& filePath() const { return filePath_; }
    std::shared_ptr<platform::AlertView> normalAlert() const { return normalAlert_; }
    std::shared_ptr<platform::AlertView> actionAlert() const { return actionAlert_; }

    void initFileShowWebView();
    void openDocumentIn();
    static std::string typeOfFile(const std::string& extension);
    void showAlertView();
    // Unpack the archive off the main thread, its progress and a "取消" shown meanwhile;
    // the grid shows when it is done.
    void unZipClick();
    void unRarClick();
    bool isUnpacking() const { return unpacking_ != nullptr; }
    std::shared_ptr<platform::ProgressHUD> unpackHud() const { return unpackHud_; }
    // Stops the unpacking (nothing of it stays) and leaves the viewer.
    void cancelUnpacking();
    void showDirView(const std::string& direction);
    static std::string choseImage(const std::string& name, bool folder);
    void showFile(platform::Button& button);
    void cancleDone();
    void initBarItem();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The file being shown stops loading and is let go; a viewer on screen says why, and
    // its button leaves as the back button does.
    void didReceiveMemoryWarning() override;

    // The waiting overlay shows while the file is read (a large document is read off the
    // main thread).
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::HttpError& error) override;
    std::shared_ptr<platform::ProgressHUD> loadHud() const { return loadHud_; }
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

private:
    struct Unpacking;
    void unpack(bool zip);
    void unpacked(bool zip, const platform::ArchiveOutcome& outcome, bool overDisk, std::uint64_t maxEntries);
    // A message for the user: now when the viewer is on screen, else once it is.
    void showMessage(const std::string& title, const std::string& message);
    std::string shownFileName() const;

    std::string unEncodingURL_;
    std::string fileNameStr_;
    bool isDealWithTheSameNameOFFile_ = false;
    std::shared_ptr<platform::WebView> fileViewDemo_;
    std::shared_ptr<MediaFilePlayer> mediaPlayer_;
    std::shared_ptr<platform::AlertView> normalAlert_, actionAlert_;
    std::string filePath_;
    std::vector<std::string> pathArry_;
    std::vector<std::string> fileTemp_;
    std::vector<int> showDirViewTouchLocation_;
    std::shared_ptr<platform::ScrollView> fileShowView_;
    std::vector<std::pair<std::string, std::string>> pendingMessages_;
    bool appeared_ = false;
    std::shared_ptr<Unpacking> unpacking_;
    std::shared_ptr<platform::ProgressHUD> unpackHud_;
    std::shared_ptr<platform::ProgressHUD> loadHud_;
    void hideLoadHud();
};
