// opencv_count: the OpenCV peer of the race. Reads a picture, labels the
// 4-connected regions of non-black pixels, paints each region in a colour of
// a table and the black pixels black, writes the PNG and prints the count.
//
//   opencv_count INPUT OUTPUT.png
//
// Prints "INPUT<TAB>N" like halvora-count; N excludes the black background;
// and on standard error "imread_ms<TAB>T", the time imread took, to set beside
// halvora-count's load stage.
#include <chrono>
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: opencv_count INPUT OUTPUT.png\n");
        return 2;
    }
    cv::setNumThreads(1);
    const auto started = std::chrono::steady_clock::now();
    cv::Mat picture = cv::imread(argv[1], cv::IMREAD_COLOR);
    const std::chrono::duration<double, std::milli> read =
        std::chrono::steady_clock::now() - started;
    if (picture.empty()) {
        std::fprintf(stderr, "opencv_count: cannot read %s\n", argv[1]);
        return 1;
    }
    // Non-black: not all three channels 0.
    cv::Mat mask;
    cv::inRange(picture, cv::Scalar(0, 0, 0), cv::Scalar(0, 0, 0), mask);
    cv::bitwise_not(mask, mask);
    picture.release();

    cv::Mat labels;
    int count = cv::connectedComponents(mask, labels, 4, CV_32S) - 1;
    mask.release();

    // Colour table: label 0 (black pixels) stays black; every region gets a
    // colour from a fixed pseudo-random sequence.
    std::vector<cv::Vec3b> table(static_cast<std::size_t>(count) + 1);
    cv::RNG random(12345);
    for (std::size_t i = 1; i < table.size(); ++i) {
        table[i] =
            cv::Vec3b(random.uniform(0, 255), random.uniform(0, 255), random.uniform(0, 255));
    }
    cv::Mat coloured(labels.size(), CV_8UC3);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        cv::Vec3b* out = coloured.ptr<cv::Vec3b>(y);
        for (int x = 0; x < labels.cols; ++x) {
            out[x] = table[static_cast<std::size_t>(label[x])];
        }
    }
    labels.release();
    if (!cv::imwrite(argv[2], coloured, {cv::IMWRITE_PNG_COMPRESSION, 1})) {
        std::fprintf(stderr, "opencv_count: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s\t%d\n", argv[1], count);
    std::fprintf(stderr, "imread_ms\t%.1f\n", read.count());
    return 0;
}
