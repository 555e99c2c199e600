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
 *
 * Where the caller words the failure itself (the reader's, which names the
 * file and the line), the why is a value of its own type: result<T, E>
 * holds a T or an E, and failure{e} of an E makes one fail.
 */
#ifndef TAVRO_RESULT_H
#define TAVRO_RESULT_H

#include <string>
#include <type_traits>
#include <utility>

namespace tavro {

template <typename E = std::string> struct failure {
	E error;
};
failure(const char *) -> failure<std::string>;
template <typename E> failure(E) -> failure<E>;

/* What every result holds besides its value: whether it has one, and if
   not, why. */
template <typename E> class result_state {
public:
	explicit operator bool() const { return ok_; }
	/* Why there is no value; E{} ("") when there is one. */
	const E &error() const { return error_; }
	E &error() { return error_; }

protected:
	result_state() = default;
	explicit result_state(E error) : ok_(false), error_(std::move(error)) {}

private:
	bool ok_ = true;
	E error_{};
};

template <typename T = void, typename E = std::string> class result : public result_state<E> {
public:
	result(T value) : value_(std::move(value)) {}
	template <typename F>
		requires std::is_constructible_v<E, F &&>
	result(failure<F> f) : result_state<E>(E(std::move(f.error))) {}

	/* The value; only when there is one. */
	T &operator*() { return value_; }
	const T &operator*() const { return value_; }
	T *operator->() { return &value_; }
	const T *operator->() const { return &value_; }

private:
	T value_{};
};

template <typename E> class result<void, E> : public result_state<E> {
public:
	result() = default;
	template <typename F>
		requires std::is_constructible_v<E, F &&>
	result(failure<F> f) : result_state<E>(E(std::move(f.error))) {}
};

} // namespace tavro

#endif
