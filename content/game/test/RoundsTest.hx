/**
	Checks the dealing of rounds, run by Haxe's interpreter: the choices a
	pupil sees, the order of the pictures, and a fresh start on each load.
**/
class RoundsTest {
	static inline var SEED = 20240;
	static inline var DECKS = 20;

	static var passed = 0;
	static var failed = 0;

	static function main() {
		var count = Rounds.WORDS.length;
		var asked = deal(new Rounds(SEED), count * DECKS);
		choicesAreThreeWordsWithTheAnswer(new Rounds(SEED), count * DECKS);
		everyDeckAsksEveryWordOnce(asked, count);
		noWordIsAskedTwiceInARow(asked);
		theAnswerMovesBetweenButtons(new Rounds(SEED), count * DECKS);
		check("a fresh start deals the same game", deal(new Rounds(SEED), count * DECKS).join(",") == asked.join(","));
		check("another seed deals another game", deal(new Rounds(SEED + 1), count).join(",") != asked.slice(0, count).join(","));
		Sys.println('$passed passed, $failed failed');
		Sys.exit(failed == 0 ? 0 : 1);
	}

	static function deal(rounds:Rounds, times:Int):Array<String> {
		return [for (_ in 0...times) {
			rounds.next();
			rounds.answer;
		}];
	}

	static function choicesAreThreeWordsWithTheAnswer(rounds:Rounds, times:Int) {
		var bad = [];
		for (_ in 0...times) {
			rounds.next();
			var c = rounds.choices;
			var distinct = c.length == 3 && c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
			var known = c.filter(word -> Rounds.WORDS.indexOf(word) >= 0).length == c.length;
			if (!distinct || !known || c.indexOf(rounds.answer) < 0)
				bad.push('${rounds.answer}: $c');
		}
		check("choices are three different known words with the answer among them", bad.length == 0, bad.join("; "));
	}

	static function everyDeckAsksEveryWordOnce(asked:Array<String>, count:Int) {
		var expected = Rounds.WORDS.copy();
		expected.sort(Reflect.compare);
		var bad = [];
		for (deck in 0...DECKS) {
			var words = asked.slice(deck * count, (deck + 1) * count);
			words.sort(Reflect.compare);
			if (words.join(",") != expected.join(","))
				bad.push('deck $deck: $words');
		}
		check("every deck asks every word once", bad.length == 0, bad.join("; "));
	}

	static function noWordIsAskedTwiceInARow(asked:Array<String>) {
		var repeats = [for (i in 1...asked.length) if (asked[i] == asked[i - 1]) 'round $i: ${asked[i]}'];
		check("no word is asked twice in a row", repeats.length == 0, repeats.join("; "));
	}

	static function theAnswerMovesBetweenButtons(rounds:Rounds, times:Int) {
		var seen = [0, 0, 0];
		for (_ in 0...times) {
			rounds.next();
			seen[rounds.choices.indexOf(rounds.answer)]++;
		}
		check("the right word lies on each of the three buttons", seen.indexOf(0) < 0, 'answers per button: $seen');
	}

	static function check(what:String, ok:Bool, detail = "") {
		if (ok) {
			passed++;
		} else {
			failed++;
			Sys.println('FAILED: $what $detail');
		}
	}
}
