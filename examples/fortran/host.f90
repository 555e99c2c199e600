! A Fortran host. Fortran passes every argument by reference, which is what
! tavro32 expects: the interface only names the exports and gives them the
! stdcall convention of 32-bit Windows.
program host
  use, intrinsic :: iso_c_binding, only: c_double, c_float, c_int32_t, c_int64_t
  implicit none

  interface
    function maxnumtrials() bind(C, name="MAXNUMTRIALS")
      import :: c_int32_t
      !GCC$ ATTRIBUTES STDCALL :: maxnumtrials
      integer(c_int32_t) :: maxnumtrials
    end function

    subroutine average(result, outcomes, count) bind(C, name="AVERAGE")
      import :: c_double, c_float, c_int32_t
      !GCC$ ATTRIBUTES STDCALL :: average
      real(c_double), intent(out) :: result
      real(c_float), intent(in) :: outcomes(*)
      integer(c_int32_t), intent(in) :: count
    end subroutine

    subroutine min(result, outcomes, count) bind(C, name="MIN")
      import :: c_double, c_float, c_int32_t
      !GCC$ ATTRIBUTES STDCALL :: min
      real(c_double), intent(inout) :: result
      real(c_float), intent(in) :: outcomes(*)
      integer(c_int32_t), intent(in) :: count
    end subroutine

    subroutine max(result, outcomes, count) bind(C, name="MAX")
      import :: c_double, c_float, c_int32_t
      !GCC$ ATTRIBUTES STDCALL :: max
      real(c_double), intent(inout) :: result
      real(c_float), intent(in) :: outcomes(*)
      integer(c_int32_t), intent(in) :: count
    end subroutine

    subroutine stdev(result, outcomes, count) bind(C, name="STDEV")
      import :: c_double, c_float, c_int32_t
      !GCC$ ATTRIBUTES STDCALL :: stdev
      real(c_double), intent(out) :: result
      real(c_float), intent(in) :: outcomes(*)
      integer(c_int32_t), intent(in) :: count
    end subroutine
  end interface

  real(c_float) :: outcomes(10)
  integer(c_int32_t) :: count, i
  real(c_double) :: mean, low, high, sd

  outcomes = [(real(i, c_float), i = 1, 10)]
  count = 10

  write (*, '(A12, 1X, I12)') 'MAXNUMTRIALS', maxnumtrials()
  call average(mean, outcomes, count)
  call min(low, outcomes, count)
  call max(high, outcomes, count)
  call stdev(sd, outcomes, count)
  call show('AVERAGE', mean)
  call show('MIN', low)
  call show('MAX', high)
  call show('STDEV', sd)

contains

  subroutine show(name, value)
    character(*), intent(in) :: name
    real(c_double), intent(in) :: value
    character(12) :: label
    label = name ! padded on the right, as the table wants
    write (*, '(A12, 1X, F12.6, 2X, "0x", Z16.16)') label, value, transfer(value, 0_c_int64_t)
  end subroutine
end program host
