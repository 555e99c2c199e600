/*
 * How every hostlib function that can fail says so: it returns a result,
 * which holds either its value or why there is none, in words that read
 * after "TOOL: " (one line, no full stop).
 *
 *     result<pe_exports> e = read_exports(image);
 *     if (!e)
 *         print(stderr, "tavro-conform: %s\n", e.error().c_str());
 *     else
 *         use(*e);
 *
 * A function is made to fail by returning failure{"why"}; result<> (of
 * void) is for one that has no value to give.
 */
#ifndef TAVRO_RESULT_H
#define TAVRO_RESULT_H

#include <string>
#include <utility>

namespace tavro {

struct failure {
	std::string error;
};

template <typename T = void> class result {
public:
	result(T value) : value_(std::move(value)) {}
	result(failure f) : ok_(false), error_(std::move(f.error)) {}

	explicit operator bool() const { return ok_; }
	/* Why there is no value; "" when there is one. */
	const std::string &error() const { return error_; }

	/* The value; only when there is one. */
	T &operator*() { return value_; }
	const T &operator*() const { return value_; }
	T *operator->() { return &value_; }
	const T *operator->() const { return &value_; }

private:
	T value_{};
	bool ok_ = true;
	std::string error_;
};

template <> class result<void> {
public:
	result() = default;
	result(failure f) : ok_(false), error_(std::move(f.error)) {}

	explicit operator bool() const { return ok_; }
	const std::string &error() const { return error_; }

private:
	bool ok_ = true;
	std::string error_;
};

} // namespace tavro

#endif
