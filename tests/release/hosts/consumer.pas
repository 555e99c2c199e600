{ consumer.c's calls through README.txt's Pascal declarations, compiled
  with them in each mode; every result as its 64-bit pattern. Math is used
  as a host uses it: the declarations must not hide its Min and Max. }
program consumer;

uses SysUtils, Math;

{@README_DECLARATIONS@}

procedure Show(const what: string; x: Double);
var
  bits: QWord absolute x;
begin
  writeln(Format('%-22s 0x%s', [what, IntToHex(bits, 16)]));
end;

var
  three: array[0..2] of Single = (3.0, 1.0, 2.0);
  two: array[0..1] of Single = (-1.5, 2.5);
  many: array[0..5000] of Single;
  n, i: LongInt;
  value: Double;
begin
  { README.txt's mask: Free Pascal's runtime unmasks the invalid
    operation, which the error cases raise. }
{@README_MASK@}
  writeln(Format('%-22s %d', ['MAXNUMTRIALS', MAXNUMTRIALS]));
  if Max(1, 2) <> 2 then
    halt(1);
  n := 3;
  AVERAGE(value, three[0], n);
  Show('AVERAGE 3 1 2', value);
  TavroMin(value, three[0], n);
  Show('MIN 3 1 2', value);
  TavroMax(value, three[0], n);
  Show('MAX 3 1 2', value);
  STDEV(value, three[0], n);
  Show('STDEV 3 1 2', value);

  n := 2;
  STDEV(value, two[0], n);
  Show('STDEV -1.5 2.5', value);

  for i := 0 to 4999 do
    many[i] := 0.1;
  many[5000] := 0;
  n := 5000;
  AVERAGE(value, many[0], n);
  Show('AVERAGE 5000 x 0.1f', value);

  n := 5001;
  AVERAGE(value, many[0], n);
  Show('AVERAGE over the limit', value);
  STDEV(value, many[0], n);
  Show('STDEV over the limit', value);

  n := 1;
  STDEV(value, three[0], n);
  Show('STDEV of one outcome', value);
end.
