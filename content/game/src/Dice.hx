/**
	A small seeded random source: the same seed gives the same numbers, so a
	game started again deals the same rounds and a test knows where the right
	word lies.
**/
class Dice {
	static inline var MODULUS = 2147483647.0;

	var state:Float;

	public function new(seed:Int) {
		state = seed;
	}

	/** A whole number in [0, n). **/
	public function below(n:Int):Int {
		// Floats keep the product exact; 32-bit Ints would overflow.
		state = (state * 16807) % MODULUS;
		return Std.int(state / MODULUS * n);
	}

	public function shuffled<T>(items:Array<T>):Array<T> {
		var result = items.copy();
		var i = result.length;
		while (i > 1) {
			var j = below(i);
			i--;
			var kept = result[i];
			result[i] = result[j];
			result[j] = kept;
		}
		return result;
	}
}
