#pragma once
// Arrays with inclusive, possibly non-zero lower bounds, as the editor's data is described.
// An index outside the bounds never touches memory: it goes to the error report as error 9
// ("Subscript out of range") and the access lands on a scratch element that reads as zero,
// so on Continue a read gives 0 and a write is dropped.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/errors.h"

namespace mapedit {

template <class T>
class Array1D {
public:
    Array1D(int first, int last) : first_(first), last_(last), data_(static_cast<std::size_t>(last - first + 1)) {}

    T& operator()(int i) { return inBounds(i) ? data_[static_cast<std::size_t>(i - first_)] : outOfRange(); }
    const T& operator()(int i) const {
        return inBounds(i) ? data_[static_cast<std::size_t>(i - first_)] : const_cast<Array1D*>(this)->outOfRange();
    }

    int first() const { return first_; }
    int last() const { return last_; }
    bool inBounds(int i) const { return i >= first_ && i <= last_; }
    void fill(const T& value) { std::fill(data_.begin(), data_.end(), value); }

    // The elements from element i to the last one: what a platform service that reads
    // "from element i on" may touch. Out of bounds gives an empty span after the report.
    std::span<T> from(int i) {
        if (!inBounds(i)) { outOfRange(); return {}; }
        return std::span<T>(data_).subspan(static_cast<std::size_t>(i - first_));
    }
    std::span<const T> from(int i) const { return const_cast<Array1D*>(this)->from(i); }

private:
    T& outOfRange() {
        reportRuntimeError(RuntimeError::SubscriptOutOfRange);
        scratch_ = T{};
        return scratch_;
    }
    int first_, last_;
    std::vector<T> data_;
    T scratch_{};
};

template <class T>
class Array2D {
public:
    Array2D(int first1, int last1, int first2, int last2)
        : f1_(first1), l1_(last1), f2_(first2), l2_(last2),
          data_(static_cast<std::size_t>((last1 - first1 + 1) * (last2 - first2 + 1))) {}

    T& operator()(int i, int j) { return inBounds(i, j) ? data_[offset(i, j)] : outOfRange(); }
    const T& operator()(int i, int j) const {
        return inBounds(i, j) ? data_[offset(i, j)] : const_cast<Array2D*>(this)->outOfRange();
    }
    bool inBounds(int i, int j) const { return i >= f1_ && i <= l1_ && j >= f2_ && j <= l2_; }
    void fill(const T& value) { std::fill(data_.begin(), data_.end(), value); }

private:
    std::size_t offset(int i, int j) const {
        return static_cast<std::size_t>((j - f2_) * (l1_ - f1_ + 1) + (i - f1_));
    }
    T& outOfRange() {
        reportRuntimeError(RuntimeError::SubscriptOutOfRange);
        scratch_ = T{};
        return scratch_;
    }
    int f1_, l1_, f2_, l2_;
    std::vector<T> data_;
    T scratch_{};
};

template <class T>
class Array3D {
public:
    Array3D(int first1, int last1, int first2, int last2, int first3, int last3)
        : f1_(first1), l1_(last1), f2_(first2), l2_(last2), f3_(first3), l3_(last3),
          data_(static_cast<std::size_t>((last1 - first1 + 1) * (last2 - first2 + 1) * (last3 - first3 + 1))) {}

    T& operator()(int i, int j, int k) { return inBounds(i, j, k) ? data_[offset(i, j, k)] : outOfRange(); }
    const T& operator()(int i, int j, int k) const {
        return inBounds(i, j, k) ? data_[offset(i, j, k)] : const_cast<Array3D*>(this)->outOfRange();
    }
    bool inBounds(int i, int j, int k) const {
        return i >= f1_ && i <= l1_ && j >= f2_ && j <= l2_ && k >= f3_ && k <= l3_;
    }
    void fill(const T& value) { std::fill(data_.begin(), data_.end(), value); }

private:
    std::size_t offset(int i, int j, int k) const {
        return static_cast<std::size_t>(((k - f3_) * (l2_ - f2_ + 1) + (j - f2_)) * (l1_ - f1_ + 1) + (i - f1_));
    }
    T& outOfRange() {
        reportRuntimeError(RuntimeError::SubscriptOutOfRange);
        scratch_ = T{};
        return scratch_;
    }
    int f1_, l1_, f2_, l2_, f3_, l3_;
    std::vector<T> data_;
    T scratch_{};
};

// A fixed block of image bytes, indexed from 0. Reading outside it is refused as error 5
// ("Illegal function call") and gives 0; writing outside it is dropped; a value that is not
// a byte (0..255) is refused as error 5 and writes nothing.
template <std::size_t N>
class ByteBlock {
public:
    static constexpr int size = static_cast<int>(N);

    int get(int index) const {
        if (index < 0 || index >= size) {
            reportRuntimeError(RuntimeError::IllegalFunctionCall);
            return 0;
        }
        return bytes_[static_cast<std::size_t>(index)];
    }
    void set(int index, int value) {
        if (value < 0 || value > 255) {
            reportRuntimeError(RuntimeError::IllegalFunctionCall);
            return;
        }
        if (index < 0 || index >= size) return;
        bytes_[static_cast<std::size_t>(index)] = static_cast<unsigned char>(value);
    }
    std::span<unsigned char, N> bytes() { return bytes_; }
    std::span<const unsigned char, N> bytes() const { return bytes_; }
    void clear() { bytes_.fill(0); }

private:
    std::array<unsigned char, N> bytes_{};
};

}  // namespace mapedit
