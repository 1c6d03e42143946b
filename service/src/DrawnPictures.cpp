/*
 * Draws lesson thumbnails with Cairo and Pango and hands them out as JPEG bytes. A request passes
 * through the route added by addLessonThumbnails, which asks its title callback about the id, has
 * the picture drawn for a known id and passes other ids to the route that was there before. Each
 * drawing ends in finishedJpeg, which takes over the context and the surface, so a drawing
 * function must not touch either afterwards. Nothing is cached: the picture is drawn again for
 * each request.
 */
#include "DrawnPictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace sample_service {

// Copies the surface pixel by pixel into a GdkPixbuf, because the two libraries lay out colours
// differently, and lets gdk-pixbuf compress it. The surface must be an image surface with 32-bit
// pixels, since the loop reads four bytes for each one; it stays the caller's.
std::string encodeJpeg(cairo_surface_t* surface) {
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (!pixbuf) return {};
    // Cairo keeps each pixel as one native-endian 32-bit word 0xXXRRGGBB.
    const unsigned char* from = cairo_image_surface_get_data(surface);
    const int fromStride = cairo_image_surface_get_stride(surface);
    unsigned char* to = gdk_pixbuf_get_pixels(pixbuf);
    const int toStride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Both strides may hold padding after the last pixel, so each row is reached through
            // its own stride and not through the width. A word 0x00336699 becomes the bytes 0x33,
            // 0x66, 0x99.
            const auto word = *reinterpret_cast<const std::uint32_t*>(from + y * fromStride + x * 4);
            unsigned char* pixel = to + y * toStride + x * 3;
            pixel[0] = (word >> 16) & 0xff;
            pixel[1] = (word >> 8) & 0xff;
            pixel[2] = word & 0xff;
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    std::string bytes;
    // On failure the buffer stays null and the result empty; g_free accepts null, so both outcomes
    // share the same clean-up.
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "85", nullptr))
        bytes.assign(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

std::string finishedJpeg(cairo_t* cr, cairo_surface_t* surface) {
    // The context goes first, then the flush makes sure pending drawing has reached the pixel
    // memory that encodeJpeg reads directly.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::string bytes = encodeJpeg(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

std::string drawLessonThumbnail(const std::string& title, const std::string& resourceId) {
    constexpr int width = 316, height = 198;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // The hash gives one of a hundred tints from 0.00 to 0.99, so lessons differ in shade while
    // one id keeps its shade within a run. A tint of 0.5 makes the first gradient colour 0.17,
    // 0.36, 0.23.
    const double tint = double(std::hash<std::string>{}(resourceId) % 100) / 100.0;
    // The wooden frame, then the board.
    cairo_set_source_rgb(cr, 0.55, 0.38, 0.2);
    cairo_paint(cr);
    cairo_pattern_t* board = cairo_pattern_create_linear(0, 0, width, height);
    cairo_pattern_add_color_stop_rgb(board, 0, 0.12 + 0.1 * tint, 0.36, 0.28 - 0.1 * tint);
    cairo_pattern_add_color_stop_rgb(board, 1, 0.07, 0.26 + 0.08 * tint, 0.2);
    cairo_set_source(cr, board);
    cairo_rectangle(cr, 10, 10, width - 20, height - 20);
    cairo_fill(cr);
    cairo_pattern_destroy(board);

    // The play mark: a pale ring with a triangle in it.
    const double cx = width / 2.0, cy = height * 0.62, radius = 26;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_set_line_width(cr, 4);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_stroke(cr);
    // The stroke above has cleared the path, so the triangle starts afresh and no line joins it to
    // the ring. With cx at 158 it spans x from 149 to 173.
    cairo_move_to(cr, cx - 9, cy - 14);
    cairo_line_to(cr, cx + 15, cy);
    cairo_line_to(cr, cx - 9, cy + 14);
    cairo_close_path(cr);
    cairo_fill(cr);

    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string("Noto Sans CJK SC Bold 20");
    pango_layout_set_font_description(layout, description);
    // Pango measures in its own units, hence PANGO_SCALE. The 276 pixels left, drawn from x = 20,
    // keep the title centred inside the frame, and a longer title ends in an ellipsis.
    pango_layout_set_width(layout, (width - 40) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_text(layout, title.c_str(), -1);
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.9);
    cairo_move_to(cr, 20, 22);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(description);
    g_object_unref(layout);
    return finishedJpeg(cr, surface);
}

void addLessonThumbnails(SampleService& service, const std::string& prefix,
                         std::function<std::optional<std::string>(const std::string& resourceId)> titleOf) {
    // Looked up once, while the route is being added, so the general thumbnail route must already
    // be there; otherwise unknown ids get the 404 below.
    auto earlier = service.handlerFor("GET", "resource/view/img_thumb/%@");
    service.route("GET", "resource/view/img_thumb/" + prefix + "%@", [prefix, titleOf = std::move(titleOf), earlier](
                                                                          const RecordedRequest& request) {
        // The pattern captures just what follows the prefix, so the full id is put together again:
        // with prefix "ab", a request for "ab42" has the argument "42" and the id "ab42".
        const std::string id = prefix + request.arguments.at(0);
        if (auto title = titleOf(id)) return Reply::text(drawLessonThumbnail(*title, id), "image/jpeg");
        return earlier ? earlier(request) : Reply::text("", "text/plain", 404);
    });
}

}  // namespace sample_service
