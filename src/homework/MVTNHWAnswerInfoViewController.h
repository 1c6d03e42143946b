#pragma once

#include "core/HandIn.h"
#include "homework/HomeworkAttachmentList.h"
#include "homework/HomeworkScreen.h"

#include "platform/ui/AlertView.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Image;
class ScrollView;
}  // namespace platform

// The attachments of one handed-in answer: its voice and its files. Teacher mode (opened
// from the statistics with the hand-in row) shows the pupil's header and requests
// nothing; own mode (opened from the details screen with the homework id) loads the
// signed-in user's own answer.
class MVTNHWAnswerInfoViewController : public HomeworkScreen, public platform::AlertViewDelegate {
public:
    std::string className() const override { return "MVTNHWAnswerInfoViewController"; }

    const std::string& hwId() const { return hwId_; }
    void setHwId(const std::string& id) { hwId_ = id; }
    // The hand-in shown: set by the opener in teacher mode, the own answer once it came.
    const std::optional<HandIn>& infoDic() const { return infoDic_; }
    void setInfoDic(const HandIn& handIn) { infoDic_ = handIn; }
    std::shared_ptr<platform::Image> faceImage() const { return faceImage_; }
    void setFaceImage(std::shared_ptr<platform::Image> image) { faceImage_ = std::move(image); }
    bool isTeacher() const { return isTeacher_; }

    void viewDidLoad() override;
    void getInfoData();
    void reloadDataWith(const HandIn& info);
    void goback();

    std::shared_ptr<platform::ScrollView> contentScrol() const { return contentScrol_; }
    std::shared_ptr<HomeworkAttachmentList> attachments() const { return attachments_; }

private:
    std::string hwId_;
    std::optional<HandIn> infoDic_;
    std::shared_ptr<platform::Image> faceImage_;
    bool isTeacher_ = false;
    std::shared_ptr<platform::ScrollView> contentScrol_;
    std::shared_ptr<HomeworkAttachmentList> attachments_;
};
