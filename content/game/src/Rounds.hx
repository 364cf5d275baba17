/**
	Deals the rounds: the word whose picture is shown and the three words
	offered for it. Words come from a shuffled deck, so every word is asked
	once before any is asked again.
**/
class Rounds {
	public static var WORDS = ["apple", "ball", "car", "cat", "egg", "fish", "house", "star", "sun", "tree"];

	public var answer(default, null) = "";
	public var choices(default, null):Array<String> = [];

	var dice:Dice;
	var deck:Array<String> = [];

	public function new(seed:Int) {
		dice = new Dice(seed);
	}

	public function next() {
		if (deck.length == 0) {
			deck = dice.shuffled(WORDS);
			// A fresh deck must not repeat the word just asked.
			if (deck[deck.length - 1] == answer)
				deck.unshift(deck.pop());
		}
		answer = deck.pop();
		var others = dice.shuffled(WORDS.filter(word -> word != answer));
		choices = dice.shuffled([answer, others[0], others[1]]);
	}
}
