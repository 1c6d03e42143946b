#pragma once

// Rules on a post as its detail screen offers it: the tool bar's titles for a viewer, and
// the share of the post (its text, its page and the page's key).

#include "core/Post.h"

#include "shell/ShareItem.h"

#include <string>
#include <vector>

// The tool bar's titles for a post and viewer, in order: 赞 and 评论 for every post; a
// vote adds 举报 for another's; an essay or a forwarded post adds 转发 and 分享, and 举报
// for another's.
std::vector<std::string> postToolTitles(const Post& post, const std::string& viewerId);

// The label of one's own post's visibility as its writer sees it, or empty when none shows
// (another's post, a parent viewing, or a visibility with no label for the role).
std::string postVisibilityLabel(const Post& post, const std::string& viewerId, const std::string& viewerRole);

// The writer may delete the post from its detail screen: an essay, a forwarded post, a
// class album's post or an activity of their own.
bool postDeletableBy(const Post& post, const std::string& viewerId);

// The names of the post's praisers as the detail screen lists them: comma-separated, in
// the post's order, leaving out a praiser without a name.
std::string praiserNamesOf(const Post& post);

// The share of a post as the share sheet shows it.
struct PostShare {
    // The post's title, else the app's.
    std::string title;
    // The text as shown, else the app's line (for a post whose text shows nothing).
    std::string content;
    std::string whereFrom = "feed";
    // The post's share page with its key.
    std::string url;
    // The picture shown with it (PNG or JPEG bytes): its thumbnail and image.
    std::string picture;

    // The share of `post` whose text shows as `plainText`, without a picture.
    static PostShare of(const Post& post, const std::string& plainText);
    // The picture a share of the post shows: its first picture as this device keeps it,
    // else the app's.
    static std::string pictureOf(const Post& post);
    // The share page's key: uppercase MD5 of the item id and a fixed text.
    static std::string keyFor(const std::string& itemId);
    // As the share sheet takes it.
    ShareItem item() const;
};
