#include "imaging/jpeg_reader.h"

#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"
#include "imaging/jpeg_error.h"

namespace gilext {

struct jpeg_reader::state {
    jpeg_decompress_struct cinfo {};
    jpeg_error_manager errors {};
    bool created = false;
};

namespace {

// Each function below sets the landing point for the library calls it makes and holds no
// object with a destructor, so the error handler's longjmp crosses no C++ frame.

bool set_up(jpeg_decompress_struct* cinfo, jpeg_error_manager* errors, bool* created, FILE* file)
{
    if (setjmp(errors->landing))
        return false;
    jpeg_create_decompress(cinfo);
    *created = true;
    jpeg_stdio_src(cinfo, file);
    jpeg_read_header(cinfo, TRUE);
    cinfo->mem->max_memory_to_use = 100000000;
    return true;
}

bool start(jpeg_decompress_struct* cinfo, jpeg_error_manager* errors)
{
    if (setjmp(errors->landing))
        return false;
    jpeg_start_decompress(cinfo);
    return true;
}

// Reads the rows into consecutive rows `stride` bytes apart; -1 on a library error, else the
// number of rows read.
long read_rows(jpeg_decompress_struct* cinfo, jpeg_error_manager* errors, std::uint8_t* first, std::ptrdiff_t stride,
    long rows)
{
    if (setjmp(errors->landing))
        return -1;
    long y = 0;
    for (; y < rows; ++y) {
        JSAMPROW row = first + y * stride;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            break;
    }
    return y;
}

bool finish(jpeg_decompress_struct* cinfo, jpeg_error_manager* errors)
{
    if (setjmp(errors->landing))
        return false;
    jpeg_finish_decompress(cinfo);
    return true;
}

// Bytes of the file not yet read: those left in the file and in the library's buffer.
long long bytes_left(FILE* file, const jpeg_decompress_struct& cinfo)
{
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return end < position ? -1 : (end - position) + static_cast<long long>(cinfo.src->bytes_in_buffer);
}

// Huffman-coded data spends at least one bit on every 8 x 8 block of every component (its
// DC code, in sequential and progressive files alike), so a file shorter than that cannot
// hold the image its header claims. Arithmetic coding has no such floor.
bool too_short(FILE* file, const jpeg_decompress_struct& cinfo)
{
    if (cinfo.arith_code)
        return false;
    unsigned long long blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks += static_cast<unsigned long long>(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    const long long left = bytes_left(file, cinfo);
    return left >= 0 && static_cast<unsigned long long>(left) * 8 < blocks;
}

} // namespace

jpeg_reader::jpeg_reader(boost::shared_ptr<FILE> file)
    : file_(std::move(file)), state_(new state)
{
    state_->cinfo.err = jpeg_install_errors(state_->errors);
    if (!set_up(&state_->cinfo, &state_->errors, &state_->created, file_.get())) {
        const jpeg_error_manager errors = state_->errors;
        if (state_->created)
            jpeg_destroy_decompress(&state_->cinfo);
        delete state_;
        state_ = nullptr;
        raise_jpeg_error(errors);
    }
}

jpeg_reader::~jpeg_reader()
{
    if (state_) {
        jpeg_destroy_decompress(&state_->cinfo);
        delete state_;
    }
}

int jpeg_reader::width() const { return static_cast<int>(state_->cinfo.image_width); }
int jpeg_reader::height() const { return static_cast<int>(state_->cinfo.image_height); }
int jpeg_reader::out_color_space() const { return static_cast<int>(state_->cinfo.out_color_space); }

void jpeg_reader::apply(const any_image_view_t& view)
{
    jpeg_decompress_struct& cinfo = state_->cinfo;
    if (!start(&cinfo, &state_->errors))
        raise_jpeg_error(state_->errors);
    const raw_view_t raw = raw_view(view);
    if (cinfo.data_precision != 8)
        throw_io_failure("jpeg_reader::apply(): this image file is not supported");
    const J_COLOR_SPACE expected = raw.index == gray8_index ? JCS_GRAYSCALE : raw.index == rgb8_index ? JCS_RGB : JCS_UNKNOWN;
    const int expected_components = raw.index == gray8_index ? 1 : 3;
    if (cinfo.out_color_space != expected || expected == JCS_UNKNOWN || cinfo.output_components != expected_components)
        throw_io_failure("jpeg_reader::apply(): input view type does not match the image file");
    if (raw.width != std::ptrdiff_t(cinfo.output_width) || raw.height != std::ptrdiff_t(cinfo.output_height))
        throw_io_failure("jpeg_reader::apply(): input view dimensions do not match the image file");
    const long rows = read_rows(&cinfo, &state_->errors, raw.first, raw.row_stride, long(raw.height));
    if (rows < 0)
        raise_jpeg_error(state_->errors);
    if (rows != raw.height)
        throw_io_failure("jpeg_reader::apply(): fail to read JPEG file");
    if (!finish(&cinfo, &state_->errors))
        raise_jpeg_error(state_->errors);
}

void jpeg_reader_dynamic::read_image(any_image_t& image)
{
    const int space = out_color_space();
    if (space == JCS_UNKNOWN)
        throw_io_failure("dynamic_io: unsupported view type for the given file format");
    if (space != JCS_GRAYSCALE && space != JCS_RGB)
        throw_io_failure("jpeg_reader_dynamic::read_image(): no matching image type between those of the given any_image "
                         "and that of the file");
    if (!image_size_allowed(width(), height()))
        throw_io_failure("dynamic_io: image size out of range");
    if (too_short(file_.get(), state_->cinfo))
        throw_io_failure("jpeg_reader: the file is too short for its image size");
    prepare_image(image, space == JCS_GRAYSCALE ? gray8_index : rgb8_index, width(), height());
    apply(boost::gil::view(image));
}

} // namespace gilext
