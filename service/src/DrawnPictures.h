#pragma once

// Pictures the sample service draws instead of keeping files: shared by the routes that
// hand out drawn album photos and lesson thumbnails.

#include "sample_service/SampleService.h"

#include <cairo.h>

#include <functional>
#include <optional>
#include <string>

namespace sample_service {

// The surface as JPEG bytes (quality 85); empty when it could not be encoded.
std::string encodeJpeg(cairo_surface_t* surface);
// Ends a drawing: frees the context, encodes the surface as JPEG and frees it.
std::string finishedJpeg(cairo_t* cr, cairo_surface_t* surface);

// A lesson's thumbnail, 316 x 198 pixels: a chalkboard tinted by the resource id, the
// title in chalk and a play mark.
std::string drawLessonThumbnail(const std::string& title, const std::string& resourceId);

// Adds a thumbnail route for the resource ids that start with `prefix` (a lesson's ids
// have prefixes of their own, so the pictures of other routes stay theirs): the ids
// `titleOf` knows get a lesson thumbnail with that title, the others go on to the general
// thumbnail route.
void addLessonThumbnails(SampleService& service, const std::string& prefix,
                         std::function<std::optional<std::string>(const std::string& resourceId)> titleOf);

}  // namespace sample_service
