#pragma once

// The ways a person goes about the posts on a road (test/app/faults/FaultRows_Posts.cpp):
// the class circle, a post's detail screen and its comment bar, the box of unsent posts,
// and what the service and the cache hold of them.

#include "app/faults/FaultTable.h"

#include "composer/MVTSaveDynamicViewController.h"
#include "details/MVTDetailsViewController.h"
#include "details/MVTForwardViewController.h"
#include "feed/MVTHomeViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace post_roads {

// The class circle's screen, on the first tab.
std::shared_ptr<MVTHomeViewController> home(FaultTable& road);
// The post's row as the class circle lists it; null when it does not.
const platform::Json* listed(FaultTable& road, const std::string& postId);
// The post in the user's cache (`rows` holds the cache's first pages read); null when not.
const platform::Json* cached(const std::string& userId, const std::string& postId, platform::Json& rows);
// The class circle on its tab, its rows listed.
void onTheClassCircle(FaultTable& road);
// An older post is listed once a finger has taken the class circle down to the pages below.
void pageDownTo(FaultTable& road, const std::string& postId);
// The post's praise as the service, the cache, the row and its cell show it: all the same.
void praiseAgrees(FaultTable& road, const std::string& postId);
// The detail screen in front, presented by the class circle.
std::shared_ptr<MVTDetailsViewController> shownDetails(FaultTable& road);
// A touch on the post's row: its detail screen opens (openPost: its comments in, too).
void tapPostRow(FaultTable& road, const std::string& postId);
void openPost(FaultTable& road, const std::string& postId);
// The forward screen, opened by 转发 on the detail screen in front; null when it did not open.
std::shared_ptr<MVTForwardViewController> openForward(FaultTable& road);
// Back from the detail screen by its own back button, to the class circle.
void leaveDetails(FaultTable& road);
// The comment bar of the detail screen: the text typed and sent.
void commentOnDetails(FaultTable& road, const std::string& text);
// The comment sent again as a person does after an outcome not yet known.
std::function<void(FaultTable&)> sendTheCommentAgain(
    std::function<std::shared_ptr<MVTDetailsViewController>(FaultTable&)> details, const std::string& text);
// The post's comments as the service, the cache, the row and the detail screen hold them.
void commentsAgree(FaultTable& road, const std::string& postId);
// The author's posts on the service of that text and with one picture or none.
int publishedOnService(FaultTable& road, const std::string& text, bool picture);
// The box of unsent posts (草稿箱), presented from 我.
std::shared_ptr<MVTSaveDynamicViewController> unsentBox(FaultTable& road);
// The posts of the author kept to go again (in the box, or held for this run).
int keptUnsent(const std::string& text, bool picture);

}  // namespace post_roads
